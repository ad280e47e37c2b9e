// A fresh window system per test, with a recording front end and a window procedure that logs
// the messages the tests care about.
#pragma once

#include "platform/winsys/frontend.h"
#include "platform/winsys/window_system.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using Log = std::vector<std::string>;

// Gives each test a clean window system whose front end is scripted and whose window procedure
// keeps a log. A test fills the queues in Fake, calls the code under test, then reads the recorded
// boxes, requests and message lines. The front end callbacks and the window procedure are plain
// functions, so they reach the running test through two global pointers that SetUp sets and
// TearDown clears. A derived fixture with its own SetUp or TearDown must call the base version.
struct Fake {
    std::deque<int> boxAnswers;          // next message box answers
    std::deque<FileChoice> choices;      // next file dialog outcomes
    std::vector<std::string> boxes;      // "CAPTION|TEXT|STYLE" of every box
    std::vector<FileRequest> requests;
    int cx = 6, cy = 13;
};
inline Fake *fake = nullptr;

// Records the box before looking for an answer, so unanswered boxes are still counted. An empty
// queue gives -1, meaning that the person closed the box.
inline int fake_box(HWND, const char *text, const char *caption, UINT style)
{
    fake->boxes.push_back(std::string(caption) + "|" + text + "|" + std::to_string(style));
    if (fake->boxAnswers.empty())
        return -1;
    int a = fake->boxAnswers.front();
    fake->boxAnswers.pop_front();
    return a;
}

// Works like fake_box, with an empty queue standing for a cancelled dialog; this also ends the
// asking again after a refused choice.
inline FileChoice fake_file(const FileRequest &r)
{
    fake->requests.push_back(r);
    if (fake->choices.empty())
        return FileChoice{FileChoice::Cancelled, "", 0};
    FileChoice c = fake->choices.front();
    fake->choices.pop_front();
    return c;
}

// The base units are read through the pointer at each call, so a test may change cx and cy between
// two dialogs.
inline const FrontEnd kFakeFrontEnd = {
    [](HWND, WindowChange) {},
    fake_box,
    fake_file,
    [](HWND, const char *, UINT, DWORD) -> BOOL { return TRUE; },
    []() { return false; },
    [](int *cx, int *cy) { *cx = fake->cx; *cy = fake->cy; },
};

// Messages as short lines: "WM_COMMAND 7 0x300" (ID and notification code), "WM_DESTROY #h"...
inline std::vector<std::string> *message_log = nullptr;

// Windows without text are logged by id, so a child with id 7 appears as "#7".
inline std::string name_of(HWND h)
{
    std::string t = ws_text(h);
    return t.empty() ? "#" + std::to_string(ws_id(h)) : t;
}

// Logs only the messages listed and passes every one on to DefWindowProc, so logging never changes
// behaviour.
inline LRESULT logging_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (message_log) {
        char buf[96];
        switch (msg) {
        case WM_COMMAND:
            std::snprintf(buf, sizeof buf, "command %u 0x%x", wp, HIWORD(lp));
            message_log->push_back(buf);
            break;
        case WM_DESTROY:
            message_log->push_back("destroy " + name_of(h));
            break;
        case WM_MOVE:
            // The casts to short keep negative positions negative: a low word of 0xFFFF prints as
            // -1, not 65535.
            std::snprintf(buf, sizeof buf, "move %s %d,%d", name_of(h).c_str(),
                          static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
            message_log->push_back(buf);
            break;
        case WM_QUERYENDSESSION:
            message_log->push_back("query " + name_of(h));
            break;
        case WM_ENDSESSION:
            message_log->push_back("end " + name_of(h) + " " + std::to_string(wp));
            break;
        default:
            break;
        }
    }
    return DefWindowProc(h, msg, wp, lp);
}

class WinsysTest : public ::testing::Test {
protected:
    Fake fe;
    std::vector<std::string> log;

    void SetUp() override
    {
        ws_reset();
        fake = &fe;
        message_log = &log;
        set_frontend(&kFakeFrontEnd);
        WNDCLASS wc{};
        wc.lpfnWndProc = logging_proc;
        wc.lpszClassName = "TestWindow";
        ASSERT_NE(RegisterClass(&wc), 0);
    }
    void TearDown() override
    {
        // Comes before the pointers are cleared, so that messages or front end calls made during
        // the reset still find a live log and fake.
        ws_reset();
        message_log = nullptr;
        fake = nullptr;
    }

    HWND top(const char *name, HWND owner = nullptr, DWORD style = WS_CAPTION | WS_VISIBLE)
    {
        return CreateWindow("TestWindow", name, style, 0, 0, 200, 100, owner, nullptr, nullptr,
                            nullptr);
    }
    HWND child(HWND parent, const char *cls, DWORD style, int id, const char *text = "",
               int width = 50)
    {
        // For a child window the menu parameter of CreateWindow carries the control id, hence the
        // cast.
        return CreateWindow(cls, text, style | WS_CHILD | WS_VISIBLE, 0, 0, width, 12, parent,
                            reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr,
                            nullptr);
    }
};
