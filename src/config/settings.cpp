#include "config/settings.h"

#include "config/config.h"
#include "core/formats.h"
#include "core/state.h"
#include "core/text.h"
#include "platform/win.h"

#include <cstddef>
#include <cstring>

const char PROFILE_NAME[] = "kavsh.ini";

short settings_save_failed;

static const char S_SHELL[] = "Shell";
static const char S_KAV[] = "KAV";
static const char S_EDITOR[] = "Editor";
static const char S_DEUTSCH[] = "Deutsch";
static const char S_ENGLISH[] = "English";

enum { READ_BIG = 128, READ_SMALL = 16 }; // read sizes of program and switch fields

// Drops a UTF-8 character that a read cut to size - 1 bytes left incomplete at the end of text,
// so a field never holds half a character (which the shutdown would write back).
static void drop_split_character(char *text, int count, int size)
{
    if (count <= 0 || count != size - 1)
        return;
    std::size_t n = static_cast<std::size_t>(count);
    std::size_t lead = n; // one past the last byte that is not a continuation byte
    while (lead > 0 && n - lead < 4 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
        lead--;
    if (lead == 0)
        return;
    unsigned char c = static_cast<unsigned char>(text[lead - 1]);
    std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (n - (lead - 1) < need)
        text[lead - 1] = '\0';
}

// Reads key of section into text (size bytes, "" when missing).
static void read_value(const char *section, const char *key, char *text, int size)
{
    int n = GetPrivateProfileString(section, key, "", text, size, PROFILE_NAME);
    drop_split_character(text, n, size);
}

// Writes one key; a failure is remembered for the shutdown message.
static void write_value(const char *section, const char *key, const char *value)
{
    if (!WritePrivateProfileString(section, key, value, PROFILE_NAME))
        settings_save_failed = 1;
}

// The [Shell] flags in their reading order.
struct FLAGKEY {
    const char *key;
    short *flag;
};

static const FLAGKEY shell_flags_read[] = {
    {"Logfile", &use_log},       {"Hypfile", &use_hyp},         {"Treefile", &use_tree},
    {"Testmode", &mode_test},    {"Verbose", &mode_verb},       {"Folder", &mode_folder},
    {"OptionD", &use_symbol1},   {"OptionD2", &use_symbol2},    {"OptionD3", &use_symbol3},
};

// The same flags in their writing order ("Folder" before "Verbose").
static const FLAGKEY shell_flags_write[] = {
    {"Logfile", &use_log},       {"Hypfile", &use_hyp},         {"Treefile", &use_tree},
    {"Testmode", &mode_test},    {"Folder", &mode_folder},      {"Verbose", &mode_verb},
    {"OptionD", &use_symbol1},   {"OptionD2", &use_symbol2},    {"OptionD3", &use_symbol3},
};

void read_settings(void)
{
    char value[READ_BIG];

    read_value(S_SHELL, "Source", fsource, NAME_SIZE);
    read_value(S_SHELL, "Dest", fdest, NAME_SIZE);

    read_value(S_SHELL, "Format", value, READ_BIG);
    for (short id : profile_order)
        if (std::strcmp(value, find_format(id)->profile) == 0)
            destformat = id;

    read_value(S_SHELL, "Language", value, READ_BIG);
    if (std::strcmp(value, S_DEUTSCH) == 0)
        guilang = 0;
    if (std::strcmp(value, S_ENGLISH) == 0)
        guilang = 1;

    for (const FLAGKEY &f : shell_flags_read) {
        read_value(S_SHELL, f.key, value, READ_BIG);
        if (is_true(value))
            *f.flag = 1;
    }

    read_value(S_SHELL, "Symbol", symbol, NAME_SIZE);
    read_value(S_SHELL, "Symbol2", symbol2, NAME_SIZE);
    read_value(S_SHELL, "Symbol3", symbol3, NAME_SIZE);
}

void write_settings(void)
{
    write_value(S_SHELL, "Source", fsource);
    write_value(S_SHELL, "Dest", fdest);
    write_value(S_SHELL, "Language", guilang == 0 ? S_DEUTSCH : S_ENGLISH);
    // destformat is always a format once the dialog has started; before that, the stored
    // format is left as it is rather than replaced by a guess.
    if (const FORMAT *f = find_format(destformat))
        write_value(S_SHELL, "Format", f->profile);
    for (const FLAGKEY &f : shell_flags_write)
        write_value(S_SHELL, f.key, *f.flag ? S_TRUE : S_FALSE);
    write_value(S_SHELL, "Symbol", symbol);
    write_value(S_SHELL, "Symbol2", symbol2);
    write_value(S_SHELL, "Symbol3", symbol3);
}

// One key of a format section and the field it fills.
struct FORMFIELD {
    const char *key;
    char *text;
    int size;
};

// The seventeen keys of a format section, in their reading and writing order.
static void form_fields(FORMCONFIG *cfg, FORMFIELD fields[17])
{
    const FORMFIELD all[17] = {
        {"DestApp", cfg->app_dest, READ_BIG},      {"DestOpt", cfg->opt_dest, READ_BIG},
        {"DestEdit", cfg->edi_dest, READ_BIG},     {"DestUnix", cfg->unix_dest, READ_SMALL},
        {"DestLower", cfg->lower_dest, READ_SMALL}, {"ParamApp", cfg->app_param, READ_BIG},
        {"ParamOpt", cfg->opt_param, READ_BIG},    {"ParamSuf", cfg->suf_param, READ_SMALL},
        {"ParamEdit", cfg->edi_param, READ_BIG},   {"ParamUnix", cfg->unix_param, READ_SMALL},
        {"ParamLower", cfg->lower_param, READ_SMALL}, {"FinalApp", cfg->app_final, READ_BIG},
        {"FinalOpt", cfg->opt_final, READ_BIG},    {"FinalSuf", cfg->suf_final, READ_SMALL},
        {"FinalEdit", cfg->edi_final, READ_BIG},   {"FinalUnix", cfg->unix_final, READ_SMALL},
        {"FinalLower", cfg->lower_final, READ_SMALL},
    };
    for (int i = 0; i < 17; i++)
        fields[i] = all[i];
}

void read_ini_form(const char *key, FORMCONFIG *cfg)
{
    FORMFIELD fields[17];
    form_fields(cfg, fields);
    for (const FORMFIELD &f : fields)
        read_value(key, f.key, f.text, f.size);
}

void write_ini_form(const char *key, FORMCONFIG *cfg)
{
    if (!cfg->formconfig_changed)
        return;
    FORMFIELD fields[17];
    form_fields(cfg, fields);
    short before = settings_save_failed;
    settings_save_failed = 0;
    for (const FORMFIELD &f : fields)
        if (f.text[0] != '\0')
            write_value(key, f.key, f.text);
    // A section that did not reach the file stays marked; the failure is reported either way.
    if (!settings_save_failed)
        cfg->formconfig_changed = 0;
    settings_save_failed = static_cast<short>(before | settings_save_failed);
}

void write_form_field(const char *section, FORMCONFIG *cfg, const char *field)
{
    FORMFIELD fields[17];
    form_fields(cfg, fields);
    for (const FORMFIELD &f : fields)
        if (f.text == field)
            write_value(section, f.key, f.text);
}

// The built-in defaults, applied to fields still empty after reading.
struct DEFAULTVALUE {
    short format;
    std::size_t field; // offset of the field in FORMCONFIG
    int size;
    const char *value;
};

static const DEFAULTVALUE defaults[] = {
    {FORMAT_HTM, offsetof(FORMCONFIG, suf_final), SWITCH_SIZE, ".htm"},
    {FORMAT_TEX, offsetof(FORMCONFIG, suf_param), SWITCH_SIZE, ".idx"},
    {FORMAT_TEX, offsetof(FORMCONFIG, suf_final), SWITCH_SIZE, ".dvi"},
    {FORMAT_INF, offsetof(FORMCONFIG, suf_param), SWITCH_SIZE, ".inf"},
    {FORMAT_WIN, offsetof(FORMCONFIG, suf_param), SWITCH_SIZE, ".hpj"},
    {FORMAT_WIN, offsetof(FORMCONFIG, suf_final), SWITCH_SIZE, ".hlp"},
    {FORMAT_WIN, offsetof(FORMCONFIG, app_final), PROGRAM_SIZE, "winhelp.exe"},
    {FORMAT_TVH, offsetof(FORMCONFIG, suf_final), SWITCH_SIZE, ".hlp"},
    {FORMAT_PCH, offsetof(FORMCONFIG, suf_param), SWITCH_SIZE, ".cmd"},
    {FORMAT_AQV, offsetof(FORMCONFIG, suf_param), SWITCH_SIZE, ".hpj"},
    {FORMAT_AQV, offsetof(FORMCONFIG, suf_final), SWITCH_SIZE, ".hlp"},
};

void read_ini(void)
{
    read_value(S_KAV, "App", config.kav, READ_BIG);
    read_value(S_KAV, "Opt", config.opt, READ_BIG);
    read_value(S_EDITOR, "App", config.edi, READ_BIG);

    for (short id : profile_order)
        read_ini_form(find_format(id)->profile, form_record(id));

    for (const DEFAULTVALUE &d : defaults) {
        char *text = reinterpret_cast<char *>(form_record(d.format)) + d.field;
        if (text[0] == '\0')
            text_copy(text, static_cast<std::size_t>(d.size), d.value);
    }
}

void write_ini(void)
{
    if (config.config_changed) {
        write_value(S_KAV, "App", config.kav);
        write_value(S_KAV, "Opt", config.opt);
        write_value(S_EDITOR, "App", config.edi);
    }
    for (short id : profile_order)
        write_ini_form(find_format(id)->profile, form_record(id));
}
