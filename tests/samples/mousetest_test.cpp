// mousetest.c compiled for the host against win32_stub/windows.h: the entry
// procedure, the window procedure, the button-state update and the painting
// run here against recording versions of the USER32 and GDI32 functions.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "windows.h"

namespace {

// Each fake handle is a distinct non-null value, so the recording functions can log whether an
// argument equals the handle the program should pass, as 1 or 0, instead of printing pointers.
HWND const kWindow = reinterpret_cast<HWND>(0x5150);
HINSTANCE const kInstance = reinterpret_cast<HINSTANCE>(0x400000);
HDC const kDc = reinterpret_cast<HDC>(0xDC);
HICON const kIcon = reinterpret_cast<HICON>(0x1C0);
HCURSOR const kCursor = reinterpret_cast<HCURSOR>(0xC0);
// DefWindowProcA returns this, so a test can tell a message passed on to the default procedure
// from one the window procedure handled itself, which the tests expect to return 0.
LRESULT const kDefaultResult = 12345;

// run_program, SetUp and bands clear it. Each recording function appends one entry, with handles
// reduced to 1/0 comparisons so that the expected strings stay fixed.
std::vector<std::string> calls;   // what the program called, in order
WNDCLASSA registered;             // the class record given to RegisterClassA
// Set by the first run of WinMain and kept across tests. SetUp runs the program again only while
// it is still null, so later tests call the window procedure directly.
WNDPROC procedure;                // its window procedure
// SetUp sets this and create_result back. A test sets 0 or nullptr to send the program down its
// failure path.
ATOM register_result = 1;
HWND create_result = kWindow;
RECT client_rect = {0, 0, 100, 50};
// Once the queue is empty, GetMessageA answers with WM_QUIT and FALSE, so every run of the loop
// ends without a test having to queue a quit.
std::deque<MSG> queue;            // what GetMessageA hands out; then WM_QUIT

void log(const std::string &s) { calls.push_back(s); }

// GetStockObject here maps each index to a fixed handle, so comparing against a fresh call
// identifies the stock brush. Any other brush is logged as "other".
std::string brush_name(HBRUSH b)
{
    if (b == GetStockObject(WHITE_BRUSH)) return "white";
    if (b == GetStockObject(BLACK_BRUSH)) return "black";
    return "other";
}

}  // namespace

extern "C" {
// Logs whether the instance is the one given to WinMain, and the name as a number, because the
// program passes a resource id in place of a string; the tests expect 101.
HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    log("LoadIconA(" + std::to_string(instance == kInstance) + "," +
        std::to_string(reinterpret_cast<uintptr_t>(name)) + ")");
    return kIcon;
}
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // The first field is 1 when the instance is null, which is how the expected
    // "LoadCursorA(1,32512)" shows a system cursor being loaded.
    log("LoadCursorA(" + std::to_string(instance == nullptr) + "," +
        std::to_string(reinterpret_cast<uintptr_t>(name)) + ")");
    return kCursor;
}
// Copies the whole class record so the tests can read its fields after WinMain returns, and keeps
// its procedure for DispatchMessageA and for direct calls.
ATOM RegisterClassA(const WNDCLASSA *c)
{
    log("RegisterClassA");
    registered = *c;
    procedure = c->lpfnWndProc;
    return register_result;
}
HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style,
                     int x, int y, int w, int h, HWND parent, HMENU menu,
                     HINSTANCE instance, LPVOID param)
{
    char text[256];
    // The style is printed in hex and x, y are printed as int, so a value of 0x80000000 appears as
    // -2147483648 in the expected string. The last four fields log 1 when parent, menu and param
    // are null and the instance matches.
    snprintf(text, sizeof text, "CreateWindowExA(%lu,%s,%s,%lX,%d,%d,%d,%d,%d,%d,%d,%d)",
             (unsigned long)ex_style, class_name, title, (unsigned long)style, x, y, w, h,
             parent == nullptr, menu == nullptr, instance == kInstance, param == nullptr);
    log(text);
    return create_result;
}
BOOL ShowWindow(HWND w, int show)
{
    log("ShowWindow(" + std::to_string(w == kWindow) + "," + std::to_string(show) + ")");
    return TRUE;
}
BOOL GetMessageA(MSG *m, HWND w, UINT first, UINT last)
{
    log("GetMessageA(" + std::to_string(w == nullptr) + "," + std::to_string(first) + "," +
        std::to_string(last) + ")");
    // Hands out queued messages in order and returns FALSE only for WM_QUIT, as GetMessage does. A
    // queued quit message can therefore carry its own code in wParam.
    if (queue.empty()) {
        *m = MSG{};
        // The zeroed record leaves wParam at 0, so a run that only empties the queue makes WinMain
        // return 0.
        m->message = 0x0012;  // WM_QUIT, quit code 0
        return FALSE;
    }
    *m = queue.front();
    queue.pop_front();
    return m->message != 0x0012;
}
BOOL TranslateMessage(const MSG *m)
{
    log("TranslateMessage(" + std::to_string(m->message) + ")");
    return FALSE;
}
LRESULT DispatchMessageA(const MSG *m)
{
    log("DispatchMessageA(" + std::to_string(m->message) + ")");
    // Calls the procedure taken from RegisterClassA, so a queued message reaches the program's own
    // handler as a real dispatch would.
    return procedure(m->hwnd, m->message, m->wParam, m->lParam);
}
LRESULT DefWindowProcA(HWND, UINT message, WPARAM, LPARAM)
{
    char text[64];
    snprintf(text, sizeof text, "DefWindowProcA(%X)", message);
    log(text);
    return kDefaultResult;
}
void PostQuitMessage(int code) { log("PostQuitMessage(" + std::to_string(code) + ")"); }
// Zeroes the paint record and sets its hdc to the same handle that is returned, so the program may
// use either one. FillRect flags any other DC with "?".
HDC BeginPaint(HWND, PAINTSTRUCT *ps)
{
    log("BeginPaint");
    *ps = PAINTSTRUCT{};
    ps->hdc = kDc;
    return kDc;
}
BOOL EndPaint(HWND, const PAINTSTRUCT *) { log("EndPaint"); return TRUE; }
BOOL GetClientRect(HWND, RECT *r)
{
    // The rectangle comes from client_rect, which the paint test changes to check the band edges.
    log("GetClientRect");
    *r = client_rect;
    return TRUE;
}
int FillRect(HDC dc, const RECT *r, HBRUSH b)
{
    char text[96];
    // The absence of the "?" prefix shows the painting used kDc. The brush is reduced to white,
    // black or other.
    snprintf(text, sizeof text, "FillRect(%s%ld,%ld,%ld,%ld,%s)", dc == kDc ? "" : "?", r->left,
             r->top, r->right, r->bottom, brush_name(b).c_str());
    log(text);
    return 1;
}
BOOL InvalidateRect(HWND w, const RECT *r, BOOL erase)
{
    // The fields are: window matches, rectangle is null (the whole client area), and the erase
    // flag. The tests expect "InvalidateRect(1,1,1)".
    log("InvalidateRect(" + std::to_string(w == kWindow) + "," + std::to_string(r == nullptr) +
        "," + std::to_string(erase) + ")");
    return TRUE;
}
HWND SetCapture(HWND w)
{
    log("SetCapture(" + std::to_string(w == kWindow) + ")");
    return nullptr;
}
BOOL ReleaseCapture(void) { log("ReleaseCapture"); return TRUE; }
// Adding a fixed base gives distinct, non-null handles that are the same on every call. It is not
// logged, so the paint logs show only DeleteObject for the brushes.
HGDIOBJ GetStockObject(int which) { return reinterpret_cast<HGDIOBJ>(0x1000 + which); }
BOOL DeleteObject(HGDIOBJ o)
{
    log("DeleteObject(" + brush_name(static_cast<HBRUSH>(o)) + ")");
    return TRUE;
}
}

namespace {

// Clears the log first so only this run's calls remain. WinMain takes a non-const command line,
// hence the const_cast of the empty string. A show value of 5 is passed unless a test gives
// another.
int run_program(int show = 5)
{
    calls.clear();
    return WinMain(kInstance, nullptr, const_cast<char *>(""), show);
}

class Mousetest : public ::testing::Test {
protected:
    // The globals are shared between tests, so they are reset here. When the program runs, the
    // empty queue makes GetMessageA return WM_QUIT at once, so the run ends after the window is
    // shown.
    void SetUp() override
    {
        register_result = 1;
        create_result = kWindow;
        client_rect = {0, 0, 100, 50};
        queue.clear();
        if (procedure == nullptr)
            run_program();
        ASSERT_NE(procedure, nullptr);
        // Every test starts with no button down and no capture.
        send(WM_MOUSEMOVE, 0);
        // The log is cleared after the move, so any repaint or capture release it causes stays out
        // of the test's expectations.
        calls.clear();
    }

    // Sends to kWindow with lParam 0. The flags go into wParam, where the program reads the MK_
    // button word.
    static LRESULT send(UINT message, WPARAM flags)
    {
        return procedure(kWindow, message, flags, 0);
    }

    // The bands as painted now: "B" for black, "W" for white, left to right.
    static std::string bands()
    {
        // Paints and keeps only the FillRect entries, in order. For example, white, then black,
        // then white logs as "WBW".
        calls.clear();
        EXPECT_EQ(send(WM_PAINT, 0), 0);
        std::string s;
        for (const std::string &c : calls)
            if (c.rfind("FillRect", 0) == 0)
                s += c.find("black") != std::string::npos ? "B" : "W";
        calls.clear();
        return s;
    }
};

TEST_F(Mousetest, EntryRegistersTheClassCreatesShowsAndRunsTheLoop)
{
    // One WM_MOUSEMOVE (512) is queued, so the loop translates and dispatches it once. The next
    // GetMessageA finds the queue empty and gets WM_QUIT, which is why GetMessageA appears twice.
    MSG move{kWindow, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
    queue.push_back(move);
    // Show value 3 checks that nCmdShow reaches ShowWindow unchanged.
    EXPECT_EQ(run_program(3), 0);
    EXPECT_EQ(registered.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(registered.style, 3u);
    EXPECT_EQ(registered.cbClsExtra, 0);
    EXPECT_EQ(registered.cbWndExtra, 0);
    EXPECT_EQ(registered.hInstance, kInstance);
    EXPECT_EQ(registered.hIcon, kIcon);
    EXPECT_EQ(registered.hCursor, kCursor);
    EXPECT_EQ(registered.hbrBackground, nullptr);
    EXPECT_EQ(registered.lpszMenuName, nullptr);
    EXPECT_STREQ(registered.lpszClassName, "Mouse Button Test Class");
    std::vector<std::string> expected = {
        "LoadIconA(1,101)",
        "LoadCursorA(1,32512)",
        "RegisterClassA",
        "CreateWindowExA(0,Mouse Button Test Class,Mouse Button Test,CF0000,"
        "-2147483648,-2147483648,64,64,1,1,1,1)",
        "ShowWindow(1,3)",
        "GetMessageA(1,0,0)",
        "TranslateMessage(512)",
        "DispatchMessageA(512)",
        "GetMessageA(1,0,0)",
    };
    EXPECT_EQ(calls, expected);  // no UpdateWindow: the first paint comes from the loop
}

TEST_F(Mousetest, EntryReturnsTheQuitCode)
{
    // GetMessageA returns FALSE for this message, and WinMain returns its wParam, 7, as the exit
    // code.
    MSG quit{kWindow, 0x0012, 7, 0, 0, {0, 0}};
    queue.push_back(quit);
    EXPECT_EQ(run_program(), 7);
}

TEST_F(Mousetest, FailedRegistrationEndsWithOneAndShowsNothing)
{
    // With registration failing, the program returns 1 before CreateWindowExA, so the log ends at
    // RegisterClassA.
    register_result = 0;
    EXPECT_EQ(run_program(), 1);
    std::vector<std::string> expected = {"LoadIconA(1,101)", "LoadCursorA(1,32512)",
                                         "RegisterClassA"};
    EXPECT_EQ(calls, expected);
}

TEST_F(Mousetest, FailedWindowCreationEndsWithOneInsteadOfWaiting)
{
    create_result = nullptr;
    EXPECT_EQ(run_program(), 1);
    // A null window makes the program return straight after CreateWindowExA, with no ShowWindow
    // and no GetMessageA.
    EXPECT_EQ(calls.back().rfind("CreateWindowExA", 0), 0u);
}

TEST_F(Mousetest, DestroyPostsTheQuitMessage)
{
    EXPECT_EQ(send(WM_DESTROY, 0), 0);
    EXPECT_EQ(calls, std::vector<std::string>{"PostQuitMessage(0)"});
}

TEST_F(Mousetest, PaintFillsThreeBandsLeftToRightOverTheFullHeight)
{
    // The expected edges match i*width/3 rounded down, with the last band ending at the full
    // width. Width 100 gives 33, 66, 100. Width 2 gives 0, 1, 2, so the first band is empty. Width
    // 108 gives 36, 72, 108. Each band spans from top to bottom.
    struct Case {
        RECT client;
        std::vector<std::string> fills;
    } cases[] = {
        {{0, 0, 100, 50},
         {"FillRect(0,0,33,50,white)", "FillRect(33,0,66,50,white)",
          "FillRect(66,0,100,50,white)"}},
        {{0, 0, 2, 9},
         {"FillRect(0,0,0,9,white)", "FillRect(0,0,1,9,white)", "FillRect(1,0,2,9,white)"}},
        {{0, 0, 108, 37},
         {"FillRect(0,0,36,37,white)", "FillRect(36,0,72,37,white)",
          "FillRect(72,0,108,37,white)"}},
    };
    for (const Case &c : cases) {
        client_rect = c.client;
        calls.clear();
        EXPECT_EQ(send(WM_PAINT, 0), 0);
        std::vector<std::string> expected = {"BeginPaint", "GetClientRect"};
        expected.insert(expected.end(), c.fills.begin(), c.fills.end());
        // After the three fills, the program deletes the white brush and then the black one before
        // EndPaint.
        expected.insert(expected.end(),
                        {"DeleteObject(white)", "DeleteObject(black)", "EndPaint"});
        EXPECT_EQ(calls, expected) << "client width " << c.client.right;
    }
}

TEST_F(Mousetest, ButtonWordChoosesTheBlackBands)
{
    // Only three bits count: 0x01 picks the left band, 0x10 the middle and 0x02 the right. 0x04
    // and 0x08 are ignored, so 0x05 gives BWW. 0xFFFFFFEC has all three bits clear, so it gives
    // WWW despite every other bit being set.
    struct Case {
        WPARAM flags;
        const char *bands;
    } cases[] = {
        {0x00, "WWW"}, {0x01, "BWW"}, {0x10, "WBW"}, {0x02, "WWB"}, {0x03, "BWB"},
        {0x13, "BBB"}, {0x11, "BBW"}, {0x05, "BWW"}, {0x1F, "BBB"}, {0xFFFFFFEC, "WWW"},
    };
    for (const Case &c : cases) {
        send(WM_MOUSEMOVE, c.flags);
        EXPECT_EQ(bands(), c.bands) << std::hex << "button word " << c.flags;
    }
}

TEST_F(Mousetest, CaptureIsHeldWhileAnyButtonIsDown)
{
    // Capture is taken when the first button goes down and kept while any button stays down. It is
    // released when the last one comes up. Each change of the button set invalidates the window; a
    // move with the set unchanged calls nothing.
    struct Step {
        UINT message;
        WPARAM flags;
        std::vector<std::string> calls;
    } steps[] = {
        {0x201, MK_LBUTTON, {"SetCapture(1)", "InvalidateRect(1,1,1)"}},  // left down
        {0x200, MK_LBUTTON, {}},                                          // move: no repaint
        {0x204, MK_LBUTTON | MK_RBUTTON, {"InvalidateRect(1,1,1)"}},      // right down too
        {0x202, MK_RBUTTON, {"InvalidateRect(1,1,1)"}},  // left up: capture kept
        {0x200, MK_RBUTTON, {}},
        {0x205, 0, {"ReleaseCapture", "InvalidateRect(1,1,1)"}},  // right up: released
        {0x200, 0, {}},
        {0x207, MK_MBUTTON, {"SetCapture(1)", "InvalidateRect(1,1,1)"}},  // middle down
        {0x208, 0, {"ReleaseCapture", "InvalidateRect(1,1,1)"}},
    };
    for (const Step &s : steps) {
        calls.clear();
        EXPECT_EQ(send(s.message, s.flags), 0);
        EXPECT_EQ(calls, s.calls) << std::hex << "message " << s.message << " flags " << s.flags;
    }
}

TEST_F(Mousetest, ShiftAndControlAloneChangeNothing)
{
    // Shift and control bits alone leave the stored buttons all up, so nothing is invalidated.
    for (WPARAM flags : {0x04u, 0x08u, 0x0Cu}) {
        calls.clear();
        send(WM_MOUSEMOVE, flags);
        EXPECT_TRUE(calls.empty()) << flags;
    }
    // With the left button held, adding shift or control does not change the button set: nothing
    // is logged, and the left band stays black.
    send(0x201, MK_LBUTTON);
    calls.clear();
    send(WM_MOUSEMOVE, MK_LBUTTON | 0x04);
    send(WM_MOUSEMOVE, MK_LBUTTON | 0x08);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(bands(), "BWW");
}

TEST_F(Mousetest, DoubleClicksCountOnlyTheirButtonFlags)
{
    // Double-click messages set the button state from wParam like the other mouse messages. The
    // last case, with no flags, clears the middle band again.
    struct Case {
        UINT message;
        WPARAM flags;
        const char *bands;
    } cases[] = {
        {0x203, MK_LBUTTON, "BWW"},  // WM_LBUTTONDBLCLK
        {0x206, MK_RBUTTON, "WWB"},  // WM_RBUTTONDBLCLK
        {0x209, MK_MBUTTON, "WBW"},  // WM_MBUTTONDBLCLK, the last mouse message handled
        {0x209, 0, "WWW"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(send(c.message, c.flags), 0);
        EXPECT_EQ(bands(), c.bands) << std::hex << c.message;
    }
}

TEST_F(Mousetest, OtherMessagesGoToTheDefaultProcedureAndChangeNothing)
{
    // These lie outside the handled messages: above 0x209, below WM_MOUSEMOVE, or non-mouse
    // messages. The default procedure's result comes back unchanged, and the MK_LBUTTON in wParam
    // leaves the bands white.
    for (UINT message : {0x20Au, 0x20Bu, 0x20Eu, 0x1FFu, 0x0001u, 0x0010u}) {
        calls.clear();
        char expected[32];
        snprintf(expected, sizeof expected, "DefWindowProcA(%X)", message);
        EXPECT_EQ(send(message, MK_LBUTTON), kDefaultResult);
        EXPECT_EQ(calls, std::vector<std::string>{expected});
    }
    EXPECT_EQ(bands(), "WWW");
}

}  // namespace
