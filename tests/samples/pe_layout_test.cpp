// The i686 deliverables as files: a small PE reader checks the headers,
// sections, export, import, resource and relocation directories of the two
// sample DLLs and the imports and icon of mousetest.exe; objdump, an
// independent reader, gives the disassembly and the export table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#ifndef KRT_WINDOWS_I686_DIR
#error "KRT_WINDOWS_I686_DIR: the folder of the i686 Windows build"
#endif

namespace {

// The fields are in section-header order: virtual size at +8, RVA at +12, raw size at +16, raw
// offset at +20 and characteristics at +36.
struct Section {
    std::string name;
    uint32_t virtual_size, rva, raw_size, raw_offset, characteristics;
};

// Section characteristics.
constexpr uint32_t kCode = 0x20, kInitialised = 0x40, kUninitialised = 0x80;
constexpr uint32_t kDiscardable = 0x02000000, kExecute = 0x20000000, kRead = 0x40000000,
                   kWrite = 0x80000000;
// kDiscardable and the alignment bits fall outside the mask, so the section check compares content
// and access only; .reloc's discardable bit is checked on its own.
constexpr uint32_t kContentMask = kCode | kInitialised | kUninitialised | kExecute | kRead | kWrite;

// These are indices into the optional header's data directory array, whose entries are 8 bytes
// each: RVA, then size.
enum Directory { kExport = 0, kImport = 1, kResource = 2, kRelocation = 5 };

struct PeFile {
    std::vector<uint8_t> bytes;
    uint32_t pe = 0;  // offset of the PE signature
    std::vector<Section> sections;

    // A missing file or one under 0x200 bytes leaves pe at 0, so valid() is false and sections is
    // empty. Otherwise the signature offset is read at 0x3C. The section table follows the 4-byte
    // signature, the 20-byte file header and an optional header whose size is at pe+20.
    explicit PeFile(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        if (bytes.size() < 0x200) return;
        pe = u32(0x3C);
        uint16_t count = u16(pe + 6);
        uint32_t table = pe + 24 + u16(pe + 20);
        for (uint16_t i = 0; i < count; i++) {
            uint32_t h = table + 40u * i;
            // A name is 8 bytes, padded with NUL only when shorter, so it is cut at the first NUL
            // or kept whole.
            std::string name(reinterpret_cast<const char *>(&bytes[h]), 8);
            name.resize(name.find('\0') == std::string::npos ? 8 : name.find('\0'));
            sections.push_back({name, u32(h + 8), u32(h + 12), u32(h + 16), u32(h + 20),
                                u32(h + 36)});
        }
    }
    // The signature's four bytes, P, E, 0, 0, read little-endian, give this value.
    bool valid() const { return pe != 0 && u32(pe) == 0x00004550; }
    // The values are little-endian. bytes.at throws std::out_of_range past the end of the file,
    // which fails the test instead of reading outside the buffer.
    uint16_t u16(uint32_t at) const { return uint16_t(bytes.at(at) | bytes.at(at + 1) << 8); }
    uint32_t u32(uint32_t at) const { return u16(at) | uint32_t(u16(at + 2)) << 16; }
    // The optional header starts at pe+24. In PE32 the image base is at field 28 and the subsystem
    // at field 68.
    uint32_t optional(uint32_t field) const { return pe + 24 + field; }
    uint32_t image_base() const { return u32(optional(28)); }
    uint16_t subsystem() const { return u16(optional(68)); }
    // Data directories start at optional field 96. For example, the relocation entry (index 5) has
    // its RVA at field 136 and its size at field 140.
    uint32_t dir_rva(Directory d) const { return u32(optional(96 + 8 * d)); }
    uint32_t dir_size(Directory d) const { return u32(optional(100 + 8 * d)); }
    const Section *section_of(uint32_t rva) const
    {
        for (const Section &s : sections)
            if (rva >= s.rva && rva < s.rva + std::max(s.virtual_size, s.raw_size)) return &s;
        return nullptr;
    }
    uint32_t offset(uint32_t rva) const
    {
        const Section *s = section_of(rva);
        // For example, RVA 0x2010 in a section at RVA 0x2000 with raw offset 0x600 maps to file
        // offset 0x610. An RVA held by no section maps to 0.
        return s ? rva - s->rva + s->raw_offset : 0;
    }
    std::string text(uint32_t rva) const
    {
        // Reads up to the first NUL. at() bounds-checks only the first byte.
        return std::string(reinterpret_cast<const char *>(&bytes.at(offset(rva))));
    }
};

std::string path_of(const std::string &file) { return std::string(KRT_WINDOWS_I686_DIR) + "/" + file; }

std::string run(const std::string &command)
{
    std::string out;
    // Only standard output is collected. If the command cannot be started, the result is an empty
    // string, which the callers' find checks then fail on.
    FILE *p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

// The instructions objdump shows for one symbol, one per line.
std::vector<std::string> disassembly(const std::string &file, const std::string &symbol)
{
    // With --no-show-raw-insn, each instruction line is address, tab, instruction, so the text
    // after the first tab is the instruction.
    std::string all = run(std::string(KRT_MINGW_OBJDUMP) + " -d --no-show-raw-insn " + path_of(file));
    std::vector<std::string> lines;
    // The search includes the angle brackets, colon and newline, so it matches the symbol's header
    // line, not a reference such as a call target.
    size_t at = all.find("<" + symbol + ">:\n");
    if (at == std::string::npos) return lines;
    at = all.find('\n', at) + 1;
    // An empty line ends the symbol's block in objdump's listing.
    while (at < all.size() && all[at] != '\n') {
        size_t end = all.find('\n', at);
        std::string line = all.substr(at, end - at);
        size_t tab = line.find('\t');
        // Lines without a tab are skipped.
        if (tab != std::string::npos) lines.push_back(line.substr(tab + 1));
        at = end + 1;
    }
    return lines;
}

struct DllCase {
    const char *file;
    const char *export_name;
    const char *symbol;  // the code symbol behind the export
    const char *return_instruction;
};

// Makes gtest print a failing case as its file name rather than the struct's bytes.
void PrintTo(const DllCase &c, std::ostream *out) { *out << c.file; }

class SampleDll : public ::testing::TestWithParam<DllCase> {};

TEST_P(SampleDll, HeadersSaySelfRelocatingGuiDllAtFourMegabytes)
{
    PeFile f(path_of(GetParam().file));
    ASSERT_TRUE(f.valid()) << GetParam().file;
    // Offsets from the signature: machine at +4, file characteristics at +22 (0x2000 is the DLL
    // flag), and the optional header's magic right after.
    EXPECT_EQ(f.u16(f.pe + 4), 0x014C);                    // i386
    EXPECT_NE(f.u16(f.pe + 22) & 0x2000, 0);                // a DLL
    EXPECT_EQ(f.u16(f.optional(0)), 0x010B);                // PE32
    EXPECT_EQ(f.image_base(), 0x400000u);
    EXPECT_EQ(f.subsystem(), 2);                            // Windows GUI
    EXPECT_NE(f.dir_rva(kRelocation), 0u);
    // A size above 8 means more than one block header, so at least one relocation entry exists.
    EXPECT_GT(f.dir_size(kRelocation), 8u);
}

TEST_P(SampleDll, SectionsInOrderWithTheirCharacteristics)
{
    PeFile f(path_of(GetParam().file));
    ASSERT_TRUE(f.valid());
    struct Expected {
        const char *name;
        uint32_t characteristics;
    } expected[] = {
        {".text", kCode | kExecute | kRead},
        {".var", kUninitialised | kRead | kWrite},
        {".data", kInitialised | kRead | kWrite},
        {".rsrc", kInitialised | kRead | kWrite},  // as the linker writes it
        {".idata", kInitialised | kRead | kWrite},
        {".edata", kInitialised | kRead},
        {".reloc", kInitialised | kRead},
    };
    ASSERT_EQ(f.sections.size(), std::size(expected));
    for (size_t i = 0; i < f.sections.size(); i++) {
        const Section &s = f.sections[i];
        EXPECT_EQ(s.name, expected[i].name);
        EXPECT_EQ(s.characteristics & kContentMask, expected[i].characteristics) << s.name;
    }
    // .var holds no file data; the loader gives it zeroed memory.
    EXPECT_EQ(f.sections[1].raw_size, 0u);
    EXPECT_GT(f.sections[1].virtual_size, 0u);
    EXPECT_NE(f.sections[6].characteristics & kDiscardable, 0u);
}

TEST_P(SampleDll, ImportsNothingAndHasAnEmptyResourceDirectory)
{
    PeFile f(path_of(GetParam().file));
    ASSERT_TRUE(f.valid());
    // The import directory is only the terminating all-zero descriptor.
    uint32_t imports = f.dir_rva(kImport);
    ASSERT_NE(f.section_of(imports), nullptr);
    EXPECT_EQ(f.section_of(imports)->name, ".idata");
    // Twenty bytes is exactly one import descriptor, and all five of its dwords must be zero.
    EXPECT_EQ(f.dir_size(kImport), 20u);
    for (uint32_t i = 0; i < 20; i += 4) EXPECT_EQ(f.u32(f.offset(imports + i)), 0u);
    // A resource directory with no named and no numbered entries.
    uint32_t resources = f.dir_rva(kResource);
    ASSERT_NE(f.section_of(resources), nullptr);
    EXPECT_EQ(f.section_of(resources)->name, ".rsrc");
    // The resource directory header holds the named entry count at +12 and the numbered entry
    // count at +14.
    EXPECT_EQ(f.u16(f.offset(resources + 12)), 0);
    EXPECT_EQ(f.u16(f.offset(resources + 14)), 0);
}

TEST_P(SampleDll, ExportsOneProcedureByNameWithOrdinalBaseOne)
{
    const DllCase &c = GetParam();
    PeFile f(path_of(c.file));
    ASSERT_TRUE(f.valid());
    uint32_t e = f.dir_rva(kExport);
    ASSERT_NE(f.section_of(e), nullptr);
    EXPECT_EQ(f.section_of(e)->name, ".edata");
    // Export directory fields: name RVA at +12, ordinal base at +16, function count at +20, name
    // count at +24, address table at +28, name pointers at +32 and name ordinals at +36.
    uint32_t o = f.offset(e);
    EXPECT_EQ(f.text(f.u32(o + 12)), c.file);            // the DLL's name
    EXPECT_EQ(f.u32(o + 16), 1u);                        // ordinal base
    EXPECT_EQ(f.u32(o + 20), 1u);                        // functions
    EXPECT_EQ(f.u32(o + 24), 1u);                        // names
    uint32_t name = f.u32(f.offset(f.u32(o + 32)));
    EXPECT_EQ(f.text(name), c.export_name);
    // The name ordinal table holds indices into the address table, that is, ordinal minus base, so
    // ordinal 1 appears as 0.
    EXPECT_EQ(f.u16(f.offset(f.u32(o + 36))), 0);        // ordinal 1 - base
    uint32_t code = f.u32(f.offset(f.u32(o + 28)));
    ASSERT_NE(f.section_of(code), nullptr);
    EXPECT_EQ(f.section_of(code)->name, ".text");

    // objdump reads the same table.
    std::string table = run(std::string(KRT_MINGW_OBJDUMP) + " -p " + path_of(c.file));
    // These strings follow objdump's -p layout, with tabs after "Ordinal Base" and the name-index
    // column "[   0]".
    EXPECT_NE(table.find("Ordinal Base \t\t\t1"), std::string::npos) << table;
    EXPECT_NE(table.find("[   0] " + std::string(c.export_name) + "\n"), std::string::npos);
}

TEST_P(SampleDll, RelocationsCoverTextAndData)
{
    PeFile f(path_of(GetParam().file));
    ASSERT_TRUE(f.valid());
    std::set<std::string> covered;
    // Each block is a page RVA, then the block size including its 8-byte header, then 16-bit
    // entries: a type in the top 4 bits and an offset in the low 12. For example, 0x3010 in page
    // 0x1000 is a HIGHLOW entry at RVA 0x1010.
    uint32_t at = f.dir_rva(kRelocation), end = at + f.dir_size(kRelocation);
    while (at < end) {
        uint32_t page = f.u32(f.offset(at)), size = f.u32(f.offset(at + 4));
        // A size of at least 8 also guarantees that `at` moves forward, so the loop cannot stall.
        ASSERT_GE(size, 8u);
        for (uint32_t i = 8; i < size; i += 2) {
            uint16_t entry = f.u16(f.offset(at + i));
            if (entry >> 12 == 3)  // HIGHLOW: a 32-bit absolute address
                covered.insert(f.section_of(page + (entry & 0xFFF))->name);
        }
        at += size;
    }
    EXPECT_TRUE(covered.count(".data")) << "the module record's addresses";
    if (std::string(GetParam().export_name) == "Sum") {
        EXPECT_TRUE(covered.count(".text")) << "the REAL constant 0.0 Sum loads";
    }
}

TEST_P(SampleDll, ExportReturnsWithItsCallingContract)
{
    const DllCase &c = GetParam();
    std::vector<std::string> code = disassembly(c.file, c.symbol);
    ASSERT_FALSE(code.empty()) << c.symbol;
    // One return, whatever alignment padding follows it.
    std::vector<std::string> returns;
    // Each line is copied so the trailing padding can be trimmed before the return instruction is
    // compared whole, e.g. "ret    $0x8".
    for (std::string line : code)
        if (line.rfind("ret", 0) == 0) {
            line.erase(line.find_last_not_of(' ') + 1);
            returns.push_back(line);
        }
    EXPECT_EQ(returns, std::vector<std::string>{c.return_instruction});
    for (const std::string &line : code)
        EXPECT_EQ(line.find("call"), std::string::npos) << "calls nothing: " << line;
}

// Sum is stdcall (symbol _Sum@8) and removes its 8 argument bytes with "ret $0x8"; Sub is cdecl
// and plainly returns. Test names come from export_name.
INSTANTIATE_TEST_SUITE_P(
    I686, SampleDll,
    ::testing::Values(DllCase{"plusdemo.dll", "Sum", "_Sum@8", "ret    $0x8"},
                      DllCase{"minusdemo.dll", "Sub", "_Sub", "ret"}),
    [](const ::testing::TestParamInfo<DllCase> &i) { return std::string(i.param.export_name); });

TEST(SampleDllEntry, SetsUpNothingAndRemovesItsTwelveBytes)
{
    for (const char *file : {"plusdemo.dll", "minusdemo.dll"}) {
        // The @12 decoration means 12 argument bytes, so every ret found must pop 0xc.
        std::vector<std::string> code = disassembly(file, "_DllEntry@12");
        ASSERT_FALSE(code.empty()) << file;
        for (const std::string &line : code)
            if (line.rfind("ret", 0) == 0) {
                EXPECT_EQ(line, "ret    $0xc") << file;
            }
    }
}

// linkcheck.exe was linked against the DLLs' import libraries, with Sum
// declared stdcall (the symbol _Sum@8) and Sub cdecl: the link succeeded and
// the program imports each export by its undecorated name.
TEST(SampleDllLink, ProgramImportsSumAndSubByName)
{
    std::string dump = run(std::string(KRT_MINGW_OBJDUMP) + " -p " + path_of("linkcheck.exe"));
    for (const char *dll : {"plusdemo.dll", "minusdemo.dll"}) {
        size_t at = dump.find(std::string("DLL Name: ") + dll);
        ASSERT_NE(at, std::string::npos) << dll;
        // The block runs from the DLL's name line to the next empty line. The appended newline
        // lets the last imported name match " Sum\n" too.
        std::string imports = dump.substr(at, dump.find("\n\n", at) - at) + "\n";
        const char *name = std::string(dll) == "plusdemo.dll" ? " Sum\n" : " Sub\n";
        EXPECT_NE(imports.find(name), std::string::npos) << imports;
        // No '@' in the block means the names are imported undecorated.
        EXPECT_EQ(imports.find('@'), std::string::npos) << imports;
    }
}

TEST(MousetestFile, GuiProgramImportingOnlyItsUser32AndGdi32Functions)
{
    std::string dump = run(std::string(KRT_MINGW_OBJDUMP) + " -p " + path_of("mousetest.exe"));
    ASSERT_NE(dump.find("(Windows GUI)"), std::string::npos);
    std::set<std::string> expected = {
        "USER32.dll:RegisterClassA", "USER32.dll:CreateWindowExA", "USER32.dll:ShowWindow",
        "USER32.dll:GetMessageA", "USER32.dll:TranslateMessage", "USER32.dll:DispatchMessageA",
        "USER32.dll:DefWindowProcA", "USER32.dll:PostQuitMessage", "USER32.dll:LoadIconA",
        "USER32.dll:LoadCursorA", "USER32.dll:BeginPaint", "USER32.dll:EndPaint",
        "USER32.dll:GetClientRect", "USER32.dll:FillRect", "USER32.dll:InvalidateRect",
        "USER32.dll:SetCapture", "USER32.dll:ReleaseCapture", "GDI32.dll:GetStockObject",
        "GDI32.dll:DeleteObject"};
    // Import lines: hint/name address, hint, name; a DLL's list ends at an
    // empty line.
    std::set<std::string> seen;
    std::string dll;
    size_t at = 0, end;
    // dll holds the DLL whose import list is being read. Header lines within it fail the
    // three-field sscanf and are skipped.
    for (; (end = dump.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = dump.substr(at, end - at);
        unsigned address, hint;
        char name[128];
        if (line.find("DLL Name: ") != std::string::npos)
            dll = line.substr(line.find("DLL Name: ") + 10);
        else if (line.empty())
            dll.clear();
        else if ((dll == "USER32.dll" || dll == "GDI32.dll") &&
                 sscanf(line.c_str(), "%x %u %127s", &address, &hint, name) == 3)
            seen.insert(dll + ":" + name);
    }
    EXPECT_EQ(seen, expected);
}

TEST(MousetestFile, IconGroup101HoldsOne32By32SixteenColourImage)
{
    PeFile f(path_of("mousetest.exe"));
    ASSERT_TRUE(f.valid());
    uint32_t root = f.dir_rva(kResource);
    ASSERT_NE(root, 0u);
    // Resource directory entries: (id, offset); a set high bit marks a subdirectory.
    auto entries = [&](uint32_t dir) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        uint32_t o = f.offset(root + dir);
        uint16_t n = f.u16(o + 12) + f.u16(o + 14);
        for (uint16_t i = 0; i < n; i++) out.push_back({f.u32(o + 16 + 8 * i), f.u32(o + 20 + 8 * i)});
        return out;
    };
    // The data of the first language of type/id.
    auto find = [&](uint32_t type, uint32_t id) -> std::pair<uint32_t, uint32_t> {
        for (auto [t, types] : entries(0))
            if (t == type)
                for (auto [i, ids] : entries(types & 0x7FFFFFFF))
                    if (i == id)
                        for (auto [lang, leaf] : entries(ids & 0x7FFFFFFF)) {
                            (void)lang;
                            uint32_t o = f.offset(root + leaf);
                            return {f.u32(o), f.u32(o + 4)};
                        }
        return {0, 0};
    };
    // Type 14 is a group icon and type 3 an icon image.
    auto [group, group_size] = find(14, 101);
    // Twenty bytes is a 6-byte header plus one 14-byte entry.
    ASSERT_EQ(group_size, 20u) << "one icon group entry";
    uint32_t g = f.offset(group);
    // Header: type at +2, count at +4. The entry begins at +6 with width, height and colour count;
    // bit count is at +12, image size at +14 and image id at +18.
    EXPECT_EQ(f.u16(g + 2), 1);   // icons
    EXPECT_EQ(f.u16(g + 4), 1);   // one image
    EXPECT_EQ(f.bytes[g + 6], 32);
    EXPECT_EQ(f.bytes[g + 7], 32);
    EXPECT_EQ(f.bytes[g + 8], 16);  // colours
    EXPECT_EQ(f.u16(g + 12), 4);    // bits per pixel
    uint16_t image_id = f.u16(g + 18);
    auto [image, image_size] = find(3, image_id);
    ASSERT_EQ(image_size, f.u32(g + 14));
    uint32_t b = f.offset(image);
    EXPECT_EQ(f.u32(b), 40u);       // BITMAPINFOHEADER
    EXPECT_EQ(f.u32(b + 4), 32u);
    // The height is doubled because an icon's bitmap header covers both the colour image and the
    // mask.
    EXPECT_EQ(f.u32(b + 8), 64u);   // colour bits and mask
    EXPECT_EQ(f.u16(b + 14), 4);
    // 40 header bytes, plus 16 palette entries of 4 bytes, plus 32 rows of 16 bytes (32 pixels at
    // 4 bits), plus 32 mask rows of 4 bytes, gives 744.
    EXPECT_EQ(image_size, 40u + 16 * 4 + 32 * 16 + 32 * 4);
}

}  // namespace
