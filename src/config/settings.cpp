#include "config/settings.h"

#include "config/config.h"
#include "core/formats.h"
#include "core/state.h"
#include "core/text.h"
#include "platform/kavsh.h"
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

// The fields whose profile value was longer than the field: what each held after its read.
// Writing such a field back unchanged would cut the value on disk; it is left alone instead.
struct CUTFIELD {
    const char *field;
    unsigned long long hash; // of the field's text right after the read
};

enum { CUT_MAX = 3 + 5 + 17 * 17 }; // every field a profile value is read into

static CUTFIELD cut_fields[CUT_MAX];
static int cut_count;

// FNV-1a over the text's bytes.
static unsigned long long text_hash(const char *s)
{
    unsigned long long h = 14695981039346656037ULL;
    for (; *s; s++) {
        h ^= static_cast<unsigned char>(*s);
        h *= 1099511628211ULL;
    }
    return h;
}

// The entry of field, or null.
static CUTFIELD *cut_entry(const char *field)
{
    for (int i = 0; i < cut_count; i++)
        if (cut_fields[i].field == field)
            return &cut_fields[i];
    return nullptr;
}

// Notes whether field was just read cut.
static void note_cut(const char *field, int cut)
{
    CUTFIELD *e = cut_entry(field);
    if (!cut) {
        if (e)
            *e = cut_fields[--cut_count];
        return;
    }
    if (!e && cut_count < CUT_MAX)
        e = &cut_fields[cut_count++];
    if (e) {
        e->field = field;
        e->hash = text_hash(field);
    }
}

// 1 when field holds exactly the cut text its read left there: the profile has it whole.
static int holds_cut_value(const char *field)
{
    const CUTFIELD *e = cut_entry(field);
    return e && e->hash == text_hash(field);
}

// Reads key of section into text (size bytes at most 129, "" when missing), cut at a character
// boundary. A field (not a scratch buffer) remembers whether its value was cut.
static void read_into(const char *section, const char *key, char *text, int size, int is_field)
{
    // Most values are shorter than the field and go straight into it. One that fills the field
    // may be longer: read again with a byte to spare, it tells, and is cut where a character
    // ends.
    int n = GetPrivateProfileString(section, key, "", text, size, PROFILE_NAME);
    if (n == size - 1) {
        char whole[PROGRAM_SIZE + 1];
        n = GetPrivateProfileString(section, key, "", whole, size + 1, PROFILE_NAME);
        text_copy(text, static_cast<std::size_t>(size), whole);
    }
    if (is_field)
        note_cut(text, n > size - 1);
}

static void read_value(const char *section, const char *key, char *text, int size)
{
    read_into(section, key, text, size, 1);
}

// Writes one key; a failure is remembered for the shutdown message.
static void write_value(const char *section, const char *key, const char *value)
{
    if (!WritePrivateProfileString(section, key, value, PROFILE_NAME))
        settings_save_failed = 1;
}

// Writes a field, unless it still holds the cut text of a longer value: that one stays whole.
static void write_field(const char *section, const char *key, const char *field)
{
    if (!holds_cut_value(field))
        write_value(section, key, field);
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

    read_into(S_SHELL, "Format", value, READ_BIG, 0);
    for (short id : profile_order)
        if (std::strcmp(value, find_format(id)->profile) == 0)
            destformat = id;

    read_into(S_SHELL, "Language", value, READ_BIG, 0);
    if (std::strcmp(value, S_DEUTSCH) == 0)
        guilang = 0;
    if (std::strcmp(value, S_ENGLISH) == 0)
        guilang = 1;

    for (const FLAGKEY &f : shell_flags_read) {
        read_into(S_SHELL, f.key, value, READ_BIG, 0);
        if (is_true(value))
            *f.flag = 1;
    }

    read_value(S_SHELL, "Symbol", symbol, NAME_SIZE);
    read_value(S_SHELL, "Symbol2", symbol2, NAME_SIZE);
    read_value(S_SHELL, "Symbol3", symbol3, NAME_SIZE);
}

void write_settings(void)
{
    write_field(S_SHELL, "Source", fsource);
    write_field(S_SHELL, "Dest", fdest);
    write_value(S_SHELL, "Language", guilang == 0 ? S_DEUTSCH : S_ENGLISH);
    // destformat is always a format once the dialog has started; before that, the stored
    // format is left as it is rather than replaced by a guess.
    if (const FORMAT *f = find_format(destformat))
        write_value(S_SHELL, "Format", f->profile);
    for (const FLAGKEY &f : shell_flags_write)
        write_value(S_SHELL, f.key, *f.flag ? S_TRUE : S_FALSE);
    write_field(S_SHELL, "Symbol", symbol);
    write_field(S_SHELL, "Symbol2", symbol2);
    write_field(S_SHELL, "Symbol3", symbol3);
}

// The seventeen keys of a format section in their reading and writing order, each with the
// field it fills (its offset in FORMCONFIG) and its read size.
struct FORMKEY {
    const char *key;
    std::size_t field;
    int size;
};

static const FORMKEY form_keys[17] = {
    {"DestApp", offsetof(FORMCONFIG, app_dest), READ_BIG},
    {"DestOpt", offsetof(FORMCONFIG, opt_dest), READ_BIG},
    {"DestEdit", offsetof(FORMCONFIG, edi_dest), READ_BIG},
    {"DestUnix", offsetof(FORMCONFIG, unix_dest), READ_SMALL},
    {"DestLower", offsetof(FORMCONFIG, lower_dest), READ_SMALL},
    {"ParamApp", offsetof(FORMCONFIG, app_param), READ_BIG},
    {"ParamOpt", offsetof(FORMCONFIG, opt_param), READ_BIG},
    {"ParamSuf", offsetof(FORMCONFIG, suf_param), READ_SMALL},
    {"ParamEdit", offsetof(FORMCONFIG, edi_param), READ_BIG},
    {"ParamUnix", offsetof(FORMCONFIG, unix_param), READ_SMALL},
    {"ParamLower", offsetof(FORMCONFIG, lower_param), READ_SMALL},
    {"FinalApp", offsetof(FORMCONFIG, app_final), READ_BIG},
    {"FinalOpt", offsetof(FORMCONFIG, opt_final), READ_BIG},
    {"FinalSuf", offsetof(FORMCONFIG, suf_final), READ_SMALL},
    {"FinalEdit", offsetof(FORMCONFIG, edi_final), READ_BIG},
    {"FinalUnix", offsetof(FORMCONFIG, unix_final), READ_SMALL},
    {"FinalLower", offsetof(FORMCONFIG, lower_final), READ_SMALL},
};

// The field of cfg that key k fills.
static char *form_text(FORMCONFIG *cfg, const FORMKEY &k)
{
    return reinterpret_cast<char *>(cfg) + k.field;
}

void read_ini_form(const char *key, FORMCONFIG *cfg)
{
    for (const FORMKEY &k : form_keys)
        read_value(key, k.key, form_text(cfg, k), k.size);
}

void write_ini_form(const char *key, FORMCONFIG *cfg)
{
    if (!cfg->formconfig_changed)
        return;
    short before = settings_save_failed;
    settings_save_failed = 0;
    for (const FORMKEY &k : form_keys) {
        const char *text = form_text(cfg, k);
        if (text[0] != '\0')
            write_field(key, k.key, text);
    }
    // A section that did not reach the file stays marked; the failure is reported either way.
    if (!settings_save_failed)
        cfg->formconfig_changed = 0;
    settings_save_failed = static_cast<short>(before | settings_save_failed);
}

void write_form_field(const char *section, FORMCONFIG *cfg, const char *field)
{
    for (const FORMKEY &k : form_keys)
        if (form_text(cfg, k) == field)
            write_value(section, k.key, field);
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

// [KAV] and [Editor], then each format's section, as far as their save marks say.
static void write_tool_sections(int keep_marks)
{
    if (config.config_changed) {
        write_field(S_KAV, "App", config.kav);
        write_field(S_KAV, "Opt", config.opt);
        write_field(S_EDITOR, "App", config.edi);
    }
    for (int i = 0; i < FORMAT_COUNT; i++) {
        FORMCONFIG *cfg = form_record(profile_order[i]);
        const short mark = cfg->formconfig_changed;
        write_ini_form(find_format(profile_order[i])->profile, cfg);
        if (keep_marks)
            cfg->formconfig_changed = mark;
    }
}

void keep_settings(void)
{
    if (!BeginProfileSave(PROFILE_NAME))
        settings_save_failed = 1;
    write_settings();
    // The marks stay: every later save of this run writes those sections again.
    write_tool_sections(1);
    EndProfileSave(PROFILE_NAME);
}

void write_ini(void)
{
    if (config.config_changed) {
        write_field(S_KAV, "App", config.kav);
        write_field(S_KAV, "Opt", config.opt);
        write_field(S_EDITOR, "App", config.edi);
    }
    short written[FORMAT_COUNT] = {};
    for (int i = 0; i < FORMAT_COUNT; i++) {
        FORMCONFIG *cfg = form_record(profile_order[i]);
        written[i] = cfg->formconfig_changed;
        write_ini_form(find_format(profile_order[i])->profile, cfg);
    }
    // The writes so far are in memory; this brings them to the disk as one replace. When that
    // fails, the sections stay marked and the shutdown says so.
    if (!WritePrivateProfileString(nullptr, nullptr, nullptr, PROFILE_NAME)) {
        settings_save_failed = 1;
        for (int i = 0; i < FORMAT_COUNT; i++)
            if (written[i])
                form_record(profile_order[i])->formconfig_changed = 1;
    }
}
