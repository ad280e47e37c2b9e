// Scenario files for kavsh-script: one action a line, read whole before the run.
//
//   start [TEXT]          start kavsh with the command line TEXT (must come first)
//   click ID              a person clicks that control
//   type ID TEXT          focus the edit field, replace its text with TEXT, leave it
//   edit ID TEXT          as type, but the focus stays in the field (a person still typing)
//   idle MS               the person does nothing for MS milliseconds; the program runs on
//   kill                  kavsh is killed here with SIGKILL, as `kill -9` would
//   answer yes|no|cancel|ok            queue the answer for the next message box
//   pick PATH | pick cancel | pick error CODE   queue the outcome of the next file picker
//   close | minimize | restore | move X Y       the window manager acts on the dialog
//   endsession 1|0        the session asks to end; 1: it ends, 0: it is cancelled
//   second [TEXT]         a second kavsh starts with the command line TEXT
//   show ID               print that control's text and check state
//   menu ID choose|none   a person picks "Choose another program…" or "Use no program" from a
//                         program button's context menu
//   tip ID                print what that button's tooltip says
//   wait                  wait for every program started so far to end, and print how each ended
//   key KEY               a person presses KEY in the dialog, with the dialog keyboard handling:
//                         tab, shift+tab, left, right, up, down, space, enter, escape
//   pick-several A|B|...  queue the choice of several files for the next file picker
//   start-names A|B|...   start kavsh with the names A, B, ... as its words (several documents)
//   second-names A|B|...  a second kavsh starts with those words
//   queue add FMTS A|B|.. the documents go into the queue in each format of FMTS (format IDs
//                         joined by ',', or "current")
//   queue start | queue stop N|all | queue skip N | queue retry N|failed | queue remove N
//   queue parallel N      the queue's actions on item N (its number from 1, in the order added)
//   queue chain on|off    whether the items added from now on run the chain
//   queue run MS          the queue runs for MS milliseconds (its next steps and items start)
//   queue wait            run the queue until its run ends; print each item's end and the summary
//   queue show            print every item and its state, and the progress
//   chain | stop          the status line's chain action (F5) and its stop (Shift+F5)
//   watch on|off|chain    watching switched on or off (F6), or whether a save runs the whole
//                         chain switched (Shift+F6)
//   save STYLE PATH [TEXT]  an editor saves PATH with TEXT (a line): vim, gedit, emacs,
//                         jetbrains, chunks (in place, in several writes), sed (sed -i), plain;
//                         then waits until the watcher has counted it
//   burst N MS PATH       N saves in place of PATH within MS milliseconds, then as `save`
//   remove PATH           PATH is removed, then as `save`
//   status                print the watch's state
//
// ID is a control's ID in decimal (1014) or its name in res/resource.h, written as there
// (IDC_CONVERT) or without "IDC_" in lower case (convert).
// TEXT and PATH are the rest of the line after one blank (they may hold blanks or be empty).
// Lines that are blank or begin with '#' are comments; a CR before the line end is dropped.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace script {

// The largest scenario file kavsh-script reads.
constexpr std::size_t MAX_SCENARIO_SIZE = std::size_t(16) << 20;

struct Action {
    enum Kind { Start, Click, Type, Answer, Pick, Close, Minimize, Restore, Move, EndSession,
                Second, Show, Menu, Tip, Wait, Key, Edit, Idle, Kill, Queue, Chain, Stop, Watch,
                Save, Burst, Remove, Status, Note } kind;
    enum QueueVerb { QueueAdd, QueueStart, QueueStop, QueueSkip, QueueRetry, QueueRemove,
                     QueueParallel, QueueWait, QueueShow, QueueChain, QueueRun } verb = QueueAdd;
    int line = 0;          // in the scenario file, from 1
    int id = 0;            // click, type, show: the control's ID
    std::string text;      // start, type, second: TEXT; pick: PATH
    int answer = 0;        // answer: IDOK, IDYES, IDNO or IDCANCEL
    enum PickKind { PickPath, PickCancel, PickError } pick = PickPath;
    unsigned long code = 0; // pick error: the CommDlgExtendedError code
    int x = 0, y = 0;      // move
    long ms = 0;           // idle, burst, queue run: milliseconds
    int key = 0;           // key: a DialogKey (platform/winsys/keyboard.h)
    bool ends = false;     // endsession
    long menu = 0;         // menu: TOOLMENU_CHOOSE or TOOLMENU_NONE
    std::string source;    // the line as written (for "unused answer ...")
    std::vector<std::string> words; // start-names, second-names, queue add: the names
    unsigned long formats = 0;      // queue add: bit i for format 1101 + i; 0: the current one
    unsigned long number = 0;       // queue stop/skip/retry/remove: the item (0: all, failed);
                                    // queue parallel: how many at once; queue chain: 1 on, 0 off
    std::string style;     // save: the editor's style; watch: on, off or chain
    std::string path;      // save, burst, remove: the file
    int count = 0;         // burst
};

// Reads a whole scenario. Answers true with the actions, or false with error set to
// "line N: what is wrong".
bool parse_scenario(std::istream &in, std::vector<Action> &actions, std::string &error);

// The word of a key as `key KEY` writes it ("shift+tab").
const char *key_word(int key);

// A text in double quotes for the transcript: '\' as "\\", '"' as "\"", a line break as "\n".
std::string quote(const std::string &text);

} // namespace script
