// mkdemo: writes the demo picture for pcxconv, a 320x240 black-and-white PCX
// file (1 bit per pixel, 1 plane, 40 bytes per line, run-length encoded row
// by row as image tools expect): a double frame, a title in large letters,
// three circles and lines of text, the last of them below row 200, where the
// 320x200 preview ends.
//
// usage: mkdemo OUTPUT.PCX
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int W = 320;
constexpr int H = 240;
constexpr int BPL = W / 8;

bool ink[H][W];  // true: a black pixel (bit 0 in the PCX data)

void dot(int x, int y) {
    if (x >= 0 && x < W && y >= 0 && y < H) ink[y][x] = true;
}

void box(int x0, int y0, int x1, int y1) {  // filled, corners included
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            dot(x, y);
}

void frame(int x0, int y0, int x1, int y1, int t) {
    box(x0, y0, x1, y0 + t - 1);
    box(x0, y1 - t + 1, x1, y1);
    box(x0, y0, x0 + t - 1, y1);
    box(x1 - t + 1, y0, x1, y1);
}

// Pixels at a distance from r0 to r1 of (cx, cy), in whole numbers so
// that every build draws the same pixels.
void ring(int cx, int cy, int r0, int r1) {
    for (int y = cy - r1; y <= cy + r1; y++)
        for (int x = cx - r1; x <= cx + r1; x++) {
            int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d2 >= r0 * r0 && d2 <= r1 * r1 + r1) dot(x, y);
        }
}

// A 5x7 font: seven rows of five bits, bit 4 the left column.
struct Glyph {
    char c;
    std::uint8_t rows[7];
};
const Glyph font[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}}, {'x', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {' ', {0, 0, 0, 0, 0, 0, 0}},
};

// Width in pixels of `s` at `scale` (one blank column between letters).
int text_width(const char* s, int scale) {
    int n = static_cast<int>(std::strlen(s));
    return n == 0 ? 0 : (n * 6 - 1) * scale;
}

void text(int x, int y, const char* s, int scale) {
    for (; *s; s++, x += 6 * scale) {
        const Glyph* g = nullptr;
        for (const Glyph& f : font)
            if (f.c == *s) g = &f;
        if (!g) continue;
        for (int r = 0; r < 7; r++)
            for (int c = 0; c < 5; c++)
                if (g->rows[r] & (0x10 >> c))
                    box(x + c * scale, y + r * scale, x + c * scale + scale - 1, y + r * scale + scale - 1);
    }
}

void centred(int y, const char* s, int scale) { text((W - text_width(s, scale)) / 2, y, s, scale); }

void draw() {
    frame(0, 0, W - 1, 237, 2);  // row 239 is never decoded, 238 is left blank
    frame(5, 5, W - 6, 232, 1);
    centred(14, "ZR5x00", 4);
    centred(50, "PCX CONVERTER", 2);
    ring(70, 118, 33, 37);  // an outline
    ring(160, 118, 0, 37);  // a disc
    for (int r = 37; r > 0; r -= 8)
        ring(250, 118, r - 3, r);  // rings
    centred(170, "DEMO PICTURE", 2);
    for (int x = 8; x < W - 8; x += 8)
        box(x, 199, x + 3, 199);  // the preview's last row
    centred(210, "320x240 1-BIT", 2);
}

void put16(std::vector<std::uint8_t>& v, std::size_t at, unsigned value) {
    v[at] = static_cast<std::uint8_t>(value & 0xFF);
    v[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::vector<std::uint8_t> encode() {
    std::vector<std::uint8_t> file(128, 0);
    file[0] = 10;  // manufacturer
    file[1] = 5;   // version 3.0
    file[2] = 1;   // run-length encoding
    file[3] = 1;   // bits per pixel
    put16(file, 8, W - 1);
    put16(file, 10, H - 1);
    put16(file, 12, 72);
    put16(file, 14, 72);
    for (int i = 0; i < 3; i++)
        file[16 + 3 + i] = 0xFF;  // palette: 0 black, 1 white
    file[65] = 1;                 // planes
    put16(file, 66, BPL);
    put16(file, 68, 1);  // palette information: colour or black and white

    for (int y = 0; y < H; y++) {
        std::uint8_t row[BPL];
        for (int b = 0; b < BPL; b++) {
            std::uint8_t v = 0;
            for (int i = 0; i < 8; i++)
                if (!ink[y][b * 8 + i]) v |= static_cast<std::uint8_t>(0x80 >> i);
            row[b] = v;
        }
        // Runs stay within the row and are at most 63 long; a single byte of
        // C0 or more needs a count of 1 in front of it.
        for (int b = 0; b < BPL;) {
            int n = 1;
            while (b + n < BPL && n < 63 && row[b + n] == row[b])
                n++;
            if (n > 1 || row[b] >= 0xC0) file.push_back(static_cast<std::uint8_t>(0xC0 | n));
            file.push_back(row[b]);
            b += n;
        }
    }
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkdemo OUTPUT.PCX\n");
        return 1;
    }
    draw();
    std::vector<std::uint8_t> file = encode();
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
