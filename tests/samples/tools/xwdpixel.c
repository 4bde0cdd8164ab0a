/* xwdpixel FILE X Y [X Y ...]: prints the colour of each pixel (X, Y) of an
   X window dump (xwd, true-colour, 24 or 32 bits a pixel) as RRGGBB, one a
   line. Exit status 1 when the file is not such a dump or a point lies
   outside it. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

enum { HEADER_WORDS = 25 };
/* Fields of the dump header, 32-bit big-endian words. */
enum {
    XWD_HEADER_SIZE = 0, XWD_VERSION = 1, XWD_FORMAT = 2, XWD_WIDTH = 4, XWD_HEIGHT = 5, XWD_BYTE_ORDER = 7,
    XWD_BITS_PER_PIXEL = 11, XWD_BYTES_PER_LINE = 12, XWD_RED_MASK = 14, XWD_GREEN_MASK = 15,
    XWD_BLUE_MASK = 16, XWD_COLOURS = 19
};

static int shift_of(uint32_t mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        s++;
    }
    return s;
}

int main(int argc, char **argv)
{
    if (argc < 4 || argc % 2) {
        fprintf(stderr, "usage: xwdpixel FILE X Y [X Y ...]\n");
        return 2;
    }
    FILE *f = fopen(argv[1], "rb");
    if (!f) {
        perror(argv[1]);
        return 1;
    }
    uint32_t h[HEADER_WORDS];
    unsigned char raw[4 * HEADER_WORDS];
    if (fread(raw, 1, sizeof raw, f) != sizeof raw) {
        fprintf(stderr, "%s: short header\n", argv[1]);
        return 1;
    }
    for (int i = 0; i < HEADER_WORDS; i++)
        h[i] = (uint32_t)raw[4 * i] << 24 | raw[4 * i + 1] << 16 | raw[4 * i + 2] << 8 | raw[4 * i + 3];
    unsigned bpp = h[XWD_BITS_PER_PIXEL];
    if (h[XWD_VERSION] != 7 || h[XWD_FORMAT] != 2 || (bpp != 24 && bpp != 32) ||
        h[XWD_HEADER_SIZE] < sizeof raw) {
        fprintf(stderr, "%s: not a true-colour ZPixmap dump\n", argv[1]);
        return 1;
    }
    long data = (long)h[XWD_HEADER_SIZE] + 12L * h[XWD_COLOURS];
    int status = 0;
    for (int a = 2; a < argc; a += 2) {
        long x = strtol(argv[a], NULL, 10), y = strtol(argv[a + 1], NULL, 10);
        if (x < 0 || y < 0 || x >= (long)h[XWD_WIDTH] || y >= (long)h[XWD_HEIGHT]) {
            fprintf(stderr, "(%ld, %ld) lies outside the %ux%u dump\n", x, y, h[XWD_WIDTH], h[XWD_HEIGHT]);
            status = 1;
            continue;
        }
        unsigned char p[4] = {0, 0, 0, 0};
        unsigned n = bpp / 8;
        if (fseek(f, data + y * (long)h[XWD_BYTES_PER_LINE] + x * (long)n, SEEK_SET) != 0 ||
            fread(p, 1, n, f) != n) {
            fprintf(stderr, "%s: short image data\n", argv[1]);
            return 1;
        }
        uint32_t v = 0;
        for (unsigned i = 0; i < n; i++)  /* byte order 0: least significant first */
            v |= (uint32_t)p[h[XWD_BYTE_ORDER] ? i : n - 1 - i] << (8 * (n - 1 - i));
        printf("%02X%02X%02X\n", (v & h[XWD_RED_MASK]) >> shift_of(h[XWD_RED_MASK]),
               (v & h[XWD_GREEN_MASK]) >> shift_of(h[XWD_GREEN_MASK]),
               (v & h[XWD_BLUE_MASK]) >> shift_of(h[XWD_BLUE_MASK]));
    }
    fclose(f);
    return status;
}
