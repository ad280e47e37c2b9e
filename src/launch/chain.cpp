// The chain's steps and their ends, and watching the source.
//
// A step is a program button: the converter first, then the destination, parameter and result
// programs. Its start is the button's own (run_converter, or its row's name refreshed and its
// plan carried out), tagged for the run record as a step of this chain. A step whose program is
// not set is not part of the chain; a step whose file is missing, or whose format has no such
// file, is reported in the chain's note and passed over; any other refusal stops the chain with
// the press's own warning.
#include "launch/chain.h"

#include "core/lang.h"
#include "core/state.h"
#include "core/text.h"
#include "launch/buttons.h"
#include "launch/converter.h"
#include "launch/launcher.h"
#include "launch/plan.h"
#include "launch/toolchain.h"
#include "platform/kavsh.h"
#include "resource.h"

#include <cstring>

// A note holds the chain's title and up to three passed-over steps' file names.
enum { NOTE_SIZE = 4 * NAME_SIZE + 1024, FRAME_SIZE = 256 };

// The chain's buttons in step order.
static const int chain_buttons[CHAIN_STEPS] = {IDC_CONVERT, IDC_DEST_EXEC, IDC_PARAM_EXEC,
                                               IDC_RESULT_EXEC};
static const UINT step_names[CHAIN_STEPS] = {IDS_STEP_CONVERTER, IDS_STEP_DEST, IDS_STEP_PARAM,
                                             IDS_STEP_RESULT};

static DWORD chain_id;          // the running chain's number in the run record; 0: none runs
static DWORD chain_run;         // the run of its current step
static int chain_step;          // the current step's index in chain_buttons
static int chain_last;          // the index of its last step
static int chain_count;         // how many steps it has
static int chain_number;        // the current step's number among them, from 1
static int chain_ran;           // how many of its steps were started
static short chain_stopping;    // stop_chain was asked
static char chain_title[NAME_SIZE];
// The steps passed over (their index and file, "" when the format has none), for the note.
static int missing_count;
static int missing_index[CHAIN_STEPS], missing_number[CHAIN_STEPS];
static char missing_file[CHAIN_STEPS][NAME_SIZE];
// What the chain's latest note says, kept so that it can be said again in the other language.
static struct {
    DWORD chain;        // the chain it belongs to; 0: no note yet
    UINT frame;         // IDS_CHAIN_*
    int number, count;  // the step's number and the steps (IDS_CHAIN_DONE: the steps that ran)
    int step;           // the step's index in chain_buttons
    LPARAM how;         // IDS_CHAIN_STEP_FAILED: how the step ended
    int failed, ended;
} last_note;

static short watch_on;          // watching is on
static short watch_whole;       // a save runs the whole chain, not the converter alone
static short watch_again;       // a save came while a chain ran
static short watch_asked;       // the command line asked for watching
static char watch_name[NAME_SIZE]; // the document being watched

// The step's name in the current language (in a buffer of the caller's, FRAME_SIZE bytes).
static const char *step_name(int index, char *name)
{
    load_text(step_names[index], name, FRAME_SIZE);
    return name;
}

// The frame of a note in the current language (in a buffer of the caller's, FRAME_SIZE bytes).
static const char *frame(UINT id, char *text)
{
    load_text(id, text, FRAME_SIZE);
    return text;
}

int chain_step_button(int index)
{
    return chain_buttons[index];
}

int chain_step_is_set(int index)
{
    if (index == 0)
        return 1;
    char prg[PROGRAM_SIZE];
    button_program(find_tool_button(chain_buttons[index]), prg);
    return prg[0] != '\0';
}

// The note last_note describes, in the current language, with the steps passed over after it.
static void say_note(char (&note)[NOTE_SIZE])
{
    char f[FRAME_SIZE], name[FRAME_SIZE], why[128];
    const char *fr = frame(last_note.frame, f);
    switch (last_note.frame) {
    case IDS_CHAIN_RUNNING:
        text_format(note, sizeof note, fr, chain_title, last_note.number, last_note.count,
                    step_name(last_note.step, name));
        break;
    case IDS_CHAIN_DONE:
        text_format(note, sizeof note, fr, chain_title, last_note.number, last_note.count);
        break;
    case IDS_CHAIN_STEP_FAILED:
        GetRunEndText(last_note.how, guilang == 0, why, sizeof why);
        text_format(note, sizeof note, fr, chain_title, last_note.number,
                    step_name(last_note.step, name), why);
        break;
    default: // IDS_CHAIN_NOT_STARTED, IDS_CHAIN_STOPPED
        text_format(note, sizeof note, fr, chain_title, last_note.number,
                    step_name(last_note.step, name));
        break;
    }
    for (int i = 0; i < missing_count; i++) {
        char line[NOTE_SIZE];
        const int index = missing_index[i];
        if (missing_file[i][0] == '\0')
            text_format(line, sizeof line, frame(IDS_CHAIN_NO_FILE, f), missing_number[i],
                        step_name(index, name));
        else
            text_format(line, sizeof line, frame(IDS_CHAIN_FILE_MISSING, f), missing_number[i],
                        step_name(index, name), missing_file[i]);
        text_append(note, line);
    }
}

// Sets the chain's note from a frame (IDS_CHAIN_*) and what it names, in the current language.
static void chain_note(UINT id, int number, int count, int step, LPARAM how, int failed,
                       int ended)
{
    last_note = {chain_id, id, number, count, step, how, failed, ended};
    char note[NOTE_SIZE];
    say_note(note);
    SetChainNote(chain_id, note, failed, ended);
}

void chain_relabel(void)
{
    if (!last_note.chain)
        return;
    char note[NOTE_SIZE];
    say_note(note);
    SetChainNote(last_note.chain, note, last_note.failed, last_note.ended);
}

// The chain has come to its end: its last note, and WM_CHAINENDED for whoever follows it.
static void end_chain(HWND hDlg, WPARAM outcome, UINT id, int number, int count, int step,
                      LPARAM how)
{
    chain_note(id, number, count, step, how, outcome == CHAIN_FAILED, 1);
    const int reached = chain_number;
    chain_id = 0;
    chain_run = 0;
    chain_stopping = 0;
    PostMessage(hDlg, WM_CHAINENDED, outcome, reached);
}

// Notes that the step's file is missing (or that the format has none), and goes on.
static void note_missing(int index, const char *file)
{
    if (missing_count >= CHAIN_STEPS)
        return;
    missing_index[missing_count] = index;
    missing_number[missing_count] = chain_number;
    text_copy(missing_file[missing_count], file);
    missing_count++;
}

// The note of a running step: "step 2 of 4 (destination program) running".
static void note_running(int index)
{
    chain_note(IDS_CHAIN_RUNNING, chain_number, chain_count, index, 0, 0, 0);
}

// Follows the run the step's start made, or ends the chain when nothing reached the loader.
static void follow_step(HWND hDlg, int index, int reached)
{
    SetRunChain(0, 0);
    const DWORD run = GetLastRun();
    if (!reached || run == chain_run || !NotifyRunEnd(hDlg, run)) {
        end_chain(hDlg, CHAIN_FAILED, IDS_CHAIN_NOT_STARTED, chain_number, 0, index, 0);
        return;
    }
    chain_run = run;
    chain_step = index;
    chain_ran++;
    note_running(index);
}

// Starts the chain's steps from index on: the first one set whose file is there. At the end of
// the steps the chain is done.
static void next_step(HWND hDlg, int index)
{
    for (; index <= chain_last; index++) {
        if (!chain_step_is_set(index))
            continue;
        chain_number++;
        const int id = chain_buttons[index];
        if (!refresh_button_file(hDlg, id)) {
            follow_step(hDlg, index, 0);
            return;
        }
        const TOOL_BUTTON *b = find_tool_button(id);
        BUTTON_PLAN plan;
        plan_button(b, &plan);
        if (plan.stop == LAUNCH_FILE_MISSING || plan.stop == LAUNCH_NO_FILE) {
            char file[NAME_SIZE];
            button_file(b, file);
            note_missing(index, file);
            continue;
        }
        SetRunChain(chain_id, chain_number);
        follow_step(hDlg, index, carry_out_plan(hDlg, b));
        return;
    }
    end_chain(hDlg, CHAIN_DONE, IDS_CHAIN_DONE, chain_ran, chain_count, 0, 0);
}

// The file name of a path, for the chain's title.
static const char *base_of(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

int start_chain(HWND hDlg, int whole)
{
    if (chain_id)
        return 0;
    text_copy(chain_title, base_of(fsource));
    missing_count = 0;
    chain_last = whole ? CHAIN_STEPS - 1 : 0;
    chain_count = 0;
    for (int i = 0; i <= chain_last; i++)
        chain_count += chain_step_is_set(i);
    chain_number = 1;
    chain_ran = 0;
    chain_stopping = 0;
    chain_run = GetLastRun();
    chain_id = BeginRunChain(chain_title);
    SetRunChain(chain_id, 1);
    follow_step(hDlg, 0, run_converter(hDlg));
    return chain_id != 0;
}

int chain_running(void)
{
    return chain_id != 0;
}

void stop_chain(HWND)
{
    if (!chain_id)
        return;
    chain_stopping = 1;
    StopRun(chain_run);
}

// A run has ended: when it is the chain's current step, the chain goes on, fails or stops.
static void chain_run_ended(HWND hDlg, DWORD run, LPARAM how)
{
    if (!chain_id || run != chain_run)
        return;
    if (chain_stopping) {
        end_chain(hDlg, CHAIN_STOPPED, IDS_CHAIN_STOPPED, chain_number, 0, chain_step, 0);
        return;
    }
    if (HIWORD(how) != RUN_END_EXITED || LOWORD(how) != 0) {
        end_chain(hDlg, CHAIN_FAILED, IDS_CHAIN_STEP_FAILED, chain_number, 0, chain_step, how);
        return;
    }
    next_step(hDlg, chain_step + 1);
}

// ---- Watching -------------------------------------------------------------------------------

// What a save starts: the chain, or the converter alone; a save while a chain runs makes one
// more once it has ended.
static void document_saved(HWND hDlg)
{
    if (!watch_on)
        return;
    if (chain_id) {
        watch_again = 1;
        return;
    }
    start_chain(hDlg, watch_whole);
}

void set_watching(HWND hDlg, int on)
{
    watch_again = 0;
    watch_name[0] = '\0';
    watch_on = 0;
    if (on) {
        // The source's name as the working state holds it, anchored where it was given.
        text_copy(watch_name, fsource);
        watch_on = watch_name[0] != '\0';
    }
    WatchDocument(hDlg, watch_on ? watch_name : nullptr);
}

void watch_source_changed(HWND hDlg)
{
    if (watch_on && std::strcmp(fsource, watch_name) != 0)
        set_watching(hDlg, 1);
}

const char *watch_cmdline_name(const char *cmdline)
{
    static const char plain[] = "--watch ", chain[] = "--watch-chain ";
    if (std::strncmp(cmdline, plain, sizeof plain - 1) == 0) {
        watch_asked = 1;
        return cmdline + sizeof plain - 1;
    }
    if (std::strncmp(cmdline, chain, sizeof chain - 1) == 0) {
        watch_asked = 1;
        watch_whole = 1;
        return cmdline + sizeof chain - 1;
    }
    return cmdline;
}

void start_watching_asked(HWND hDlg)
{
    if (watch_asked) {
        watch_asked = 0;
        set_watching(hDlg, 1);
    }
}

BOOL chain_message(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_RUNENDED:
        chain_run_ended(hDlg, static_cast<DWORD>(wParam), lParam);
        return 1;
    case WM_DOCSAVED:
        document_saved(hDlg);
        return 1;
    case WM_CHAINENDED:
        if (watch_on && watch_again) {
            watch_again = 0;
            start_chain(hDlg, watch_whole);
        }
        return 1;
    case WM_STATUSACTION:
        switch (wParam) {
        case STATUS_CHAIN: start_chain(hDlg, 1); break;
        case STATUS_STOP: stop_chain(hDlg); break;
        case STATUS_WATCH: set_watching(hDlg, !watch_on); break;
        case STATUS_WATCH_CHAIN: watch_whole = !watch_whole; break;
        default: break;
        }
        return 1;
    default:
        return 0;
    }
}
