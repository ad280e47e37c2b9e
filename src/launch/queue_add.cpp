// Queue items from the working state: the converter's plan for each document and format.
#include "launch/queue_add.h"

#include "core/formats.h"
#include "core/lang.h"
#include "core/state.h"
#include "core/text.h"
#include "launch/buttons.h"
#include "launch/chain.h"
#include "launch/launcher.h"
#include "launch/plan.h"
#include "naming/names.h"
#include "platform/kavsh.h"
#include "resource.h"

#include <cstring>

namespace {

enum { REFUSALS_SIZE = 2048 };

// The working state a plan reads and the derivation writes, kept while items are planned.
struct SAVED_NAMES {
    char source[NAME_SIZE], dest[NAME_SIZE], log[NAME_SIZE], hyp[NAME_SIZE], tree[NAME_SIZE];
    short format;
};

void save_names(SAVED_NAMES *s)
{
    text_copy(s->source, fsource);
    text_copy(s->dest, fdest);
    text_copy(s->log, flog);
    text_copy(s->hyp, fhyp);
    text_copy(s->tree, ftree);
    s->format = destformat;
}

void restore_names(const SAVED_NAMES *s)
{
    text_copy(fsource, s->source);
    text_copy(fdest, s->dest);
    text_copy(flog, s->log);
    text_copy(fhyp, s->hyp);
    text_copy(ftree, s->tree);
    destformat = s->format;
}

// Notes one refusal: the name and why, as a line of the box (dropped once the box is full).
void note_refusal(char (&refusals)[REFUSALS_SIZE], const char *name, const char *why)
{
    char line[512];
    text_format(line, sizeof line, "%s: %s\n", name, why);
    text_append(refusals, line);
}

// Notes one refusal whose reason is the string table's text id.
void note_refusal_text(char (&refusals)[REFUSALS_SIZE], const char *name, UINT id)
{
    char why[256];
    load_text(id, why, sizeof why);
    note_refusal(refusals, name, why);
}

// The reason's text id of a plan's stop.
UINT stop_reason(int stop)
{
    switch (stop) {
    case LAUNCH_FILE_MISSING: return IDS_QUEUE_SOURCE_MISSING;
    case LAUNCH_DEST_IS_SOURCE: return IDS_QUEUE_DEST_IS_SOURCE;
    case LAUNCH_NAME_QUOTED: return IDS_QUEUE_NAME_QUOTED;
    case LAUNCH_OPTIONS_UNPAIRED: return IDS_QUEUE_OPTIONS_UNPAIRED;
    case LAUNCH_NO_PROGRAM: return IDS_QUEUE_NO_CONVERTER;
    default: return IDS_QUEUE_TOO_LONG;
    }
}

// The chain's follow-up steps of the item being planned, handed to the platform in their order:
// each one whose program the format has, as its button's plan for this document. A step whose
// format has no such file is left out; one whose file does not exist yet keeps that file, to be
// passed over at its turn if it is still missing then. Answers 0, or the reason's text id of a
// step that can never start (its names or options cannot be passed on).
UINT plan_follow_ups()
{
    for (int i = 1; i < CHAIN_STEPS; ++i) {
        if (!chain_step_is_set(i))
            continue;
        const TOOL_BUTTON *b = find_tool_button(chain_step_button(i));
        BUTTON_PLAN plan;
        plan_button(b, &plan);
        if (plan.stop == LAUNCH_NO_FILE)
            continue;
        if (plan.refusal != LAUNCH_OK)
            return stop_reason(plan.refusal);
        char file[NAME_SIZE];
        button_file(b, file);
        // The step's index is its QUEUE_STEP_* kind: 1 destination, 2 parameter, 3 result.
        QueueAddStep(plan.command, plan.folder[0] ? plan.folder : nullptr, i, file);
    }
    return 0;
}

// Plans and adds one document in format; 1 when added, else its refusal is noted. The converter
// is asked for at most once a step (*asked).
int add_one(HWND hDlg, const char *name, short format, char (&refusals)[REFUSALS_SIZE], int *asked)
{
    if (std::strlen(name) >= NAME_SIZE) {
        note_refusal_text(refusals, name, IDS_QUEUE_NAME_TOO_LONG);
        return 0;
    }
    text_copy(fsource, name);
    destformat = format;
    if (!derive_dest_names()) {
        note_refusal_text(refusals, name, stop_reason(LAUNCH_TOO_LONG));
        return 0;
    }
    const TOOL_BUTTON *b = find_tool_button(IDC_CONVERT);
    BUTTON_PLAN plan;
    plan_button(b, &plan);
    if (plan.stop == LAUNCH_NO_PROGRAM && !*asked) {
        *asked = 1; // first use: the converter is chosen once, for every item
        if (choose_button_program(hDlg, b))
            plan_button(b, &plan);
    }
    if (plan.stop != LAUNCH_OK) {
        note_refusal_text(refusals, name, stop_reason(plan.stop));
        return 0;
    }
    const UINT refused = QueueRunsChain() ? plan_follow_ups() : 0;
    if (refused) {
        QueueAddStep(nullptr, nullptr, 0, nullptr); // the steps given are dropped
        note_refusal_text(refusals, name, refused);
        return 0;
    }
    const FORMAT *f = find_format(format);
    switch (QueueAdd(fsource, f ? f->label : "", fdest, plan.command,
                     plan.folder[0] ? plan.folder : nullptr)) {
    case QUEUE_ADDED: return 1;
    case QUEUE_DEST_TAKEN: {
        char frame[128], why[512];
        load_text(IDS_QUEUE_DEST_TAKEN, frame, sizeof frame);
        text_format(why, sizeof why, frame, fdest);
        note_refusal(refusals, name, why);
        return 0;
    }
    case QUEUE_UNAVAILABLE:
        note_refusal_text(refusals, name, IDS_QUEUE_UNAVAILABLE);
        return 0;
    default:
        note_refusal_text(refusals, name, IDS_QUEUE_FULL);
        return 0;
    }
}

} // namespace

int is_document_list(const char *text)
{
    return text && text[0] == '\n';
}

int queue_documents(HWND hDlg, const char *text, unsigned long formats)
{
    if (!text || !text[0])
        return 0;
    SAVED_NAMES saved;
    save_names(&saved);
    // Relative names are taken in the current folder as it is now: choosing the converter may
    // change it before an item is planned.
    char cwd[1024];
    if (!crt::getcwd(cwd, sizeof cwd))
        cwd[0] = '\0';
    char refusals[REFUSALS_SIZE] = "";
    int added = 0, asked = 0;
    // One name, or the names of the list each ended by a line break.
    const char *p = is_document_list(text) ? text + 1 : text;
    while (*p) {
        const char *end = std::strchr(p, '\n');
        const std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        char given[1024], name[2048];
        if (n > 0 && n < sizeof given) {
            std::memcpy(given, p, n);
            given[n] = '\0';
            // Made absolute in its plain form, as every name the program keeps.
            const int whole = full_name(given, cwd[0] ? cwd : nullptr, name, sizeof name);
            if (!whole)
                note_refusal_text(refusals, given, IDS_QUEUE_NAME_TOO_LONG);
            for (int i = 0; whole && i < FORMAT_COUNT; ++i) {
                if (formats == 0 && i > 0)
                    break;
                if (formats != 0 && !(formats & (1ul << i)))
                    continue;
                const short format = formats == 0 ? saved.format
                                                  : static_cast<short>(FORMAT_FIRST + i);
                added += add_one(hDlg, name, format, refusals, &asked);
            }
        }
        p += n;
        if (*p == '\n')
            ++p;
    }
    restore_names(&saved);
    if (refusals[0]) {
        refusals[std::strlen(refusals) - 1] = '\0'; // the last line's break
        char head[128], msg[REFUSALS_SIZE + 128];
        load_text(IDS_QUEUE_NOT_ADDED, head, sizeof head);
        text_format(msg, sizeof msg, "%s\n\n%s", head, refusals);
        alert_warning(hDlg, msg);
    }
    return added;
}
