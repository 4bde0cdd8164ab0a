/* Mouse Button Test: a window of three vertical bands, one per mouse button
   in the order left, middle, right. A band is black while its button is
   down and white otherwise. While any button is down the window holds the
   mouse capture, so a release outside the window is still seen. */
#include <windows.h>

#define CLASS_NAME "Mouse Button Test Class"
#define WINDOW_TITLE "Mouse Button Test"
#define ICON_ID 101
#define WINDOW_SIZE 64 /* outer width and height in pixels */

/* The button flags of a mouse message that the window shows; Shift and
   Control are dropped. */
#define BUTTON_MASK (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)

/* The last seen button flags, masked with BUTTON_MASK. */
static UINT button_state;
/* 1 while this window holds the mouse capture: taken when the first button
   goes down, released when the last one comes up. */
static BYTE capture_flag;

static void update_buttons(HWND window, WPARAM flags)
{
    UINT buttons = (UINT)flags & BUTTON_MASK;

    /* Moves and presses that change no button repaint nothing. */
    if (buttons == button_state)
        return;
    button_state = buttons;
    if (capture_flag == 0 && buttons != 0) {
        capture_flag = 1;
        SetCapture(window);
    }
    if (capture_flag == 1 && buttons == 0) {
        capture_flag = 0;
        ReleaseCapture();
    }
    InvalidateRect(window, NULL, TRUE);
}

/* Fills the bands left to right across the full client height. Band i runs
   from edge i to edge i + 1; with integer division a narrow window can have
   an empty first band. */
static void paint(HWND window)
{
    static const UINT band_button[3] = {MK_LBUTTON, MK_MBUTTON, MK_RBUTTON};
    PAINTSTRUCT ps;
    RECT client, band;
    HDC dc = BeginPaint(window, &ps);
    GetClientRect(window, &client);
    int width = client.right - client.left;
    int edges[4] = {client.left, client.left + width / 3,
                    client.left + (2 * width) / 3, client.right};
    HBRUSH white = (HBRUSH)GetStockObject(WHITE_BRUSH);
    HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);

    band = client;
    for (int i = 0; i < 3; i++) {
        band.left = edges[i];
        band.right = edges[i + 1];
        FillRect(dc, &band, (button_state & band_button[i]) ? black : white);
    }
    /* Deleting a stock object does nothing; it is kept for symmetry with
       brushes that would be created. */
    DeleteObject(white);
    DeleteObject(black);
    EndPaint(window, &ps);
}

static LRESULT CALLBACK window_procedure(HWND window, UINT message,
                                        WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        paint(window);
        return 0;
    }
    /* Every mouse message from WM_MOUSEMOVE to WM_MBUTTONDBLCLK, double
       clicks included, carries the button flags; the wheel and the later
       messages go to the default procedure. */
    if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) {
        update_buttons(window, wparam);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line,
                   int show)
{
    WNDCLASSA window_class = {0};
    MSG message = {0};
    HWND window;

    (void)previous;
    (void)command_line;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(ICON_ID));
    window_class.hCursor = LoadCursorA(NULL, IDC_ARROW);
    window_class.lpszClassName = CLASS_NAME;
    if (!RegisterClassA(&window_class))
        return 1;

    window = CreateWindowExA(0, CLASS_NAME, WINDOW_TITLE, WS_OVERLAPPEDWINDOW,
                             CW_USEDEFAULT, CW_USEDEFAULT, WINDOW_SIZE,
                             WINDOW_SIZE, NULL, NULL, instance, NULL);
    /* Without a window no quit message would ever come: end as for a
       failed registration instead of waiting for ever. */
    if (window == NULL)
        return 1;
    /* No UpdateWindow: the first paint comes from the message loop. */
    ShowWindow(window, show);
    while (GetMessageA(&message, NULL, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return (int)message.wParam;
}
