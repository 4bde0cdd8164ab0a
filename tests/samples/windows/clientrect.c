/* clientrect CLASS: waits (at most 120 s) for a visible top-level window of
   the window class CLASS and prints where its client area lies on the
   screen and where the whole window lies:
     client LEFT TOP WIDTH HEIGHT
     window LEFT TOP RIGHT BOTTOM
   Exit status 0, or 1 when no such window appeared. The end-to-end tests
   use it to find the bands in a screenshot of the display. */
#include <windows.h>
#include <stdio.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: clientrect CLASS\n");
        return 2;
    }
    for (int tries = 0; tries < 1200; tries++) {
        HWND window = FindWindowA(argv[1], NULL);
        if (window != NULL && IsWindowVisible(window)) {
            RECT client, outer;
            POINT origin = {0, 0};
            GetClientRect(window, &client);
            ClientToScreen(window, &origin);
            GetWindowRect(window, &outer);
            printf("client %ld %ld %ld %ld\n", (long)origin.x, (long)origin.y,
                   (long)(client.right - client.left), (long)(client.bottom - client.top));
            printf("window %ld %ld %ld %ld\n", (long)outer.left, (long)outer.top,
                   (long)outer.right, (long)outer.bottom);
            return 0;
        }
        Sleep(100);
    }
    fprintf(stderr, "clientrect: no visible window of class \"%s\"\n", argv[1]);
    return 1;
}
