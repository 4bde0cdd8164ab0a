# gdb commands for programs that link the krt run-time library:
#
#   krt history [RECORD]   the procedure history, as the unhandled-exception
#                          report prints it
#   krt handlers [RECORD]  the linked handler frames, innermost first
#   krt coroutines         the ring of coroutines; * marks the running one
#   krt heap               the heap's counters, blocks and objects by type
#   krt object ADDRESS [WORDS]
#                          one heap object: type, size, flags, data words
#
# and a pretty-printer for pointers to heap objects. RECORD is the address
# of a coroutine's record; without it the commands show the running one.
#
# Everything is read from the inferior's memory through gdb, nothing in the
# program is called, so the commands work on a core file as on a live
# program. The records are read at fixed offsets (include/krt_types.h and
# include/krt_heap.h pin them with static assertions); only the library's
# variables are looked up by name, so the program needs no debug
# information of its own.
import re
import struct

import gdb
import gdb.printing

# ---- Layouts ----
WORD = 4

CO_STACK_BASE = 4
CO_STACK_END = 8
CO_NEXT = 12
CO_BODY = 16
CO_HANDLER_HEAD = 20
CO_HISTORY = 2076
CO_HISTORY_DEPTH = 5148
HISTORY_SIZE = 256
HIS_ENTRY = 12  # name, line (int16), flags (uint16), profile

XH_STATE = 0
XH_SAVED_DEPTH = 2
XH_SOURCE = 4
XH_NEXT = 8
MESSAGE_SIZE = 1024
XSOURCE_MESSAGE = 4
XSTATES = {0: "armed", 1: "raised", 2: "off", 3: "on"}

TD_SIZE = 0
TD_NAME = 4
TD_MODULE = 8
TD_MAGIC = 108
TD_VALID = 0x93678150
MODULE_NAME = 8

OBJ_SIZE_MASK = 0x3FF8
OBJ_FLAGS = [(0x4000, "keep"), (0x8000, "storage"), (0x10000, "mark"), (0x20000, "free"),
             (0x40000, "moved"), (0x80000, "ambiguous"), (0x100000, "fixed")]
OBJ_STORAGE = 0x8000
OBJ_FREE = 0x20000
OBJ_MOVED = 0x40000
OBJ_OFFSET_SHIFT = 21
GRAIN = 8
HEADER = 8

BLOCK_SIZE = 16384
BLOCK_DESC = 48  # the descriptor heading a block; the first object follows
BLOCK_BYTES = 0
BLOCK_NEXT = 4
BLOCK_AVAIL = 16
BLOCK_FRONTIER = 24
BLOCK_MAGIC = 28
BLOCK_CLASS = 32
BLOCK_VALID = 0x12345678
CLASSES = 22
LARGE_CLASS = 21

# More of anything than a program can have: a chain that goes on longer loops.
LIMIT = 1 << 20

# The counters of the heap, in the order `krt heap` prints them.
COUNTERS = ["KRT_usedmem", "KRT_objects", "KRT_busymem", "KRT_maxmem", "KRT_threshold",
            "xrMM_GCTHRESCNT", "KRT_smallbusy", "KRT_smallused", "KRT_normalbusy",
            "KRT_normalused", "KRT_largebusy", "KRT_busylheap", "KRT_usedlheap"]


# ---- Memory and symbols ----
def _read(addr, n):
    return bytes(gdb.selected_inferior().read_memory(addr, n))


def u8(addr):
    return _read(addr, 1)[0]


def u16(addr):
    return struct.unpack("<H", _read(addr, 2))[0]


def s16(addr):
    return struct.unpack("<h", _read(addr, 2))[0]


def u32(addr):
    return struct.unpack("<I", _read(addr, 4))[0]


def text(addr, limit=MESSAGE_SIZE):
    """The NUL-terminated text at addr, at most limit characters."""
    out = bytearray()
    while len(out) < limit:
        try:
            chunk = _read(addr + len(out), min(64, limit - len(out)))
        except gdb.MemoryError:
            # The text may end just before unreadable memory.
            chunk = _read(addr + len(out), 1)
        end = chunk.find(b"\0")
        if end >= 0:
            out += chunk[:end]
            break
        out += chunk
    return out.decode("latin-1")


def _in_c(expression):
    """Evaluates expression as C, whatever language the stopped frame has."""
    language = gdb.parameter("language")
    if language != "c":
        gdb.execute("set language c", to_string=True)
    try:
        return gdb.parse_and_eval(expression)
    finally:
        if language != "c":
            gdb.execute("set language " + language, to_string=True)


def address_of(name):
    """The address of the library's variable called name (a linkage name)."""
    symbol = gdb.lookup_global_symbol(name)
    if symbol is not None and symbol.addr_class == gdb.SYMBOL_LOC_STATIC:
        return int(symbol.value().address)
    try:
        return int(_in_c("(unsigned long)&'%s'" % name))
    except gdb.error:
        raise gdb.GdbError("krt: no symbol %s: does the program link the krt library?" % name)


def variable(name):
    return u32(address_of(name))


def current_coroutine():
    """The running coroutine's record: the variable behind KRT_GetCurrent,
    krt::current of rts/core/xrThreads.cpp (the coroutine switch sets it too)."""
    where = address_of("_ZN3krt7currentE")
    co = u32(where)
    if co == 0:
        raise gdb.GdbError("krt: no running coroutine (the program's start-up has not run)")
    return co


def coroutine_arg(arg):
    arg = arg.strip()
    if not arg:
        return current_coroutine()
    co = int(_in_c("(unsigned long)(%s)" % arg))
    try:
        _read(co, CO_HISTORY_DEPTH + 2)
    except gdb.MemoryError:
        raise gdb.GdbError("krt: 0x%08x is not the address of a coroutine record" % co)
    return co


def symbol_at(pc):
    """The name of the function at pc, or the address when none is known."""
    out = gdb.execute("info symbol 0x%x" % pc, to_string=True)
    m = re.match(r"(.+?)( \+ \d+)? in section", out)
    return m.group(1) if m and not m.group(2) else "0x%08x" % pc


# ---- History and handler frames ----
def history_lines(co, running):
    """The lines KRT_show_history would print for co now."""
    depth = s16(co + CO_HISTORY_DEPTH)
    lines = []
    # The report first notes where the innermost activation stands: the
    # running coroutine's current line (deeper histories keep the entry's).
    innermost = None
    if running and 1 <= depth <= HISTORY_SIZE - 2:
        innermost = struct.unpack("<h", struct.pack("<H", variable("KRT_hline") & 0xFFFF))[0]
    if depth >= HISTORY_SIZE:
        lines.append("History stack was truncated - not enough room.")
        depth = HISTORY_SIZE
    for d in range(depth - 1, -1, -1):
        entry = co + CO_HISTORY + d * HIS_ENTRY
        name = u32(entry)
        line = s16(entry + 4)
        if innermost is not None and d == depth - 1:
            line = innermost
        if name == 0:
            lines.append("???")
        else:
            lines.append("%-18.18s %4d" % (text(name), line))
    return lines


def handler_frames(co):
    frames = []
    frame = u32(co + CO_HANDLER_HEAD)
    while frame != 0 and len(frames) < LIMIT:
        frames.append(frame)
        frame = u32(frame + XH_NEXT)
    return frames


def source_text(source):
    if source == 0:
        return "-"
    label = ""
    for name, what in (("KRT_rtsSource", "traps"), ("KRT_assertSrc", "assertions")):
        try:
            if variable(name) == source:
                label = " (%s)" % what
        except gdb.GdbError:
            pass
    number = u32(source)
    message = text(source + XSOURCE_MESSAGE)
    out = "0x%08x%s #%d" % (source, label, number)
    return out + (": " + message if message else "")


def handler_lines(co):
    lines = []
    for i, frame in enumerate(handler_frames(co)):
        state = u16(frame + XH_STATE)
        lines.append("#%-2d 0x%08x  %-6s  depth %-4d  source %s" % (
            i, frame, XSTATES.get(state, "state %d" % state), s16(frame + XH_SAVED_DEPTH),
            source_text(u32(frame + XH_SOURCE))))
    if not lines:
        lines.append("no handler frames")
    return lines


# ---- Coroutines ----
def ring(start):
    records = [start]
    co = u32(start + CO_NEXT)
    while co not in (0, start):
        if len(records) >= LIMIT:
            raise gdb.GdbError("krt: the ring of coroutines does not come back to 0x%08x" % start)
        records.append(co)
        co = u32(co + CO_NEXT)
    return records


def coroutine_lines():
    running = current_coroutine()
    lines = ["  record      stack base  saved sp    handlers  depth  body"]
    for co in ring(running):
        if co == running:
            sp = "running"
        else:
            end = u32(co + CO_STACK_END)
            sp = "0x%08x" % end if end else "-"
        body = u32(co + CO_BODY)
        lines.append("%s 0x%08x  0x%08x  %-10s  %8d  %5d  %s" % (
            "*" if co == running else " ", co, u32(co + CO_STACK_BASE), sp,
            len(handler_frames(co)), s16(co + CO_HISTORY_DEPTH),
            symbol_at(body) if body else "-"))
    return lines


# ---- The heap ----
def block_of(header):
    """The block descriptor of the object whose header is at header, or None
    when no valid block holds it."""
    info = u32(header + 4)
    distance = (info >> OBJ_OFFSET_SHIFT) * GRAIN
    block = header - (distance if distance else BLOCK_DESC)
    try:
        if u32(block + BLOCK_MAGIC) != BLOCK_VALID:
            return None
        cls = u8(block + BLOCK_CLASS)
    except gdb.MemoryError:
        return None
    if (cls == LARGE_CLASS) != (distance == 0) or cls >= CLASSES:
        return None
    return block


def object_size(header, block):
    if u8(block + BLOCK_CLASS) == LARGE_CLASS:
        return u32(block + BLOCK_AVAIL)
    return u32(header + 4) & OBJ_SIZE_MASK


def type_name(td, info=0):
    """How the heap names the type of an object with type word td."""
    if info & OBJ_MOVED:
        return "(moved)"
    if info & OBJ_STORAGE:
        return "(storage)"
    try:
        if td == 0 or u32(td + TD_MAGIC) != TD_VALID:
            return "(no descriptor 0x%08x)" % td
        name = text(u32(td + TD_NAME), 256) if u32(td + TD_NAME) else ""
    except gdb.MemoryError:
        return "(no descriptor 0x%08x)" % td
    try:
        if td == variable("krt_td_null"):
            return "(untyped)"
    except gdb.GdbError:
        pass
    return name if name else "(unnamed 0x%08x)" % td


def blocks():
    """Every block of the core's lists: (block, size class)."""
    for lists in ("xrMM_f_blocks", "xrMM_b_blocks"):
        base = address_of(lists)
        for cls in range(CLASSES):
            sentinel = base + cls * BLOCK_DESC
            block = u32(sentinel + BLOCK_NEXT)
            n = 0
            while block != sentinel and block != 0 and n < LIMIT:
                yield block, cls
                block = u32(block + BLOCK_NEXT)
                n += 1


def objects(block, cls, problems):
    """The live objects of a block, as the sweep walks it: (header, size,
    type word, info word). A shared block is read at once."""
    if u32(block + BLOCK_MAGIC) != BLOCK_VALID:
        problems.append("block 0x%08x (class %d) has no validity word" % (block, cls))
        return
    if cls == LARGE_CLASS:
        header = block + BLOCK_DESC
        yield header, u32(block + BLOCK_AVAIL), u32(header), u32(header + 4)
        return
    data = _read(block, BLOCK_SIZE)
    if cls == 0:
        at = BLOCK_DESC
        while at < BLOCK_SIZE:
            td, info = struct.unpack_from("<II", data, at)
            size = info & OBJ_SIZE_MASK
            if size < HEADER or size > BLOCK_SIZE - at:
                problems.append("block 0x%08x: the header at 0x%08x says %d bytes" % (
                    block, block + at, size))
                return
            if not info & OBJ_FREE:
                yield block + at, size, td, info
            at += size
        return
    slot = GRAIN * cls
    frontier = min(u32(block + BLOCK_FRONTIER) - block, BLOCK_SIZE)
    for at in range(BLOCK_DESC, frontier, slot):
        td, info = struct.unpack_from("<II", data, at)
        if not info & OBJ_FREE:
            yield block + at, slot, td, info


def heap_lines():
    lines = ["counters:"]
    for name in COUNTERS:
        lines.append("  %-16s %10d" % (name, variable(name)))
    kinds = {"small": [0, 0, 0], "normal": [0, 0, 0], "large": [0, 0, 0]}
    types = {}
    names = {}  # (type word, the flags that name a type) -> name
    problems = []
    for block, cls in blocks():
        kind = "normal" if cls == 0 else "large" if cls == LARGE_CLASS else "small"
        kinds[kind][0] += 1
        kinds[kind][1] += u32(block + BLOCK_BYTES)
        for header, size, td, info in objects(block, cls, problems):
            kinds[kind][2] += size
            key = (td, info & (OBJ_STORAGE | OBJ_MOVED))
            if key not in names:
                names[key] = type_name(td, info)
            count = types.setdefault(names[key], [0, 0])
            count[0] += 1
            count[1] += size
    lines.append("blocks:              count      bytes     in use")
    for kind in ("small", "normal", "large"):
        lines.append("  %-16s %7d %10d %10d" % (kind, kinds[kind][0], kinds[kind][1], kinds[kind][2]))
    lines.append("objects:             count      bytes  type")
    for name, (count, size) in sorted(types.items(), key=lambda t: (-t[1][1], t[0])):
        lines.append("  %-16s %7d %10d  %s" % ("", count, size, name))
    lines.append("  %-16s %7d %10d" % ("total", sum(c for c, _ in types.values()),
                                      sum(b for _, b in types.values())))
    for problem in problems:
        lines.append("problem: " + problem)
    return lines


def object_view(data):
    """(type name, size, flags, data words' address, word count) of the heap
    object whose data starts at data; None when data is no heap object."""
    header = data - HEADER
    try:
        info = u32(header + 4)
        if info & OBJ_FREE:
            return None
        block = block_of(header)
        if block is None:
            return None
        size = object_size(header, block)
        if size < HEADER:
            return None
        flags = [name for bit, name in OBJ_FLAGS if info & bit]
        return type_name(u32(header), info), size, flags, (size - HEADER) // WORD
    except gdb.MemoryError:
        return None


def object_lines(data, limit):
    view = object_view(data)
    if view is None:
        raise gdb.GdbError("krt: 0x%08x is not the address of a heap object" % data)
    name, size, flags, words = view
    td = u32(data - HEADER)
    lines = ["object 0x%08x: %s, %d bytes with its header%s" % (
        data, name, size, ", " + " ".join(flags) if flags else "")]
    if not name.startswith("("):
        module = u32(td + TD_MODULE)
        lines.append("  descriptor 0x%08x: records of %d bytes%s" % (
            td, u32(td + TD_SIZE), ", module " + text(u32(module + MODULE_NAME), 256)
            if module and u32(module + MODULE_NAME) else ""))
    shown = min(words, limit)
    for i in range(0, shown, 4):
        row = [u32(data + WORD * j) for j in range(i, min(i + 4, shown))]
        lines.append("  +%-4d %s" % (WORD * i, " ".join("0x%08x" % w for w in row)))
    if shown < words:
        more = words - shown
        lines.append("  ... %d more word%s" % (more, "" if more == 1 else "s"))
    return lines


# ---- Commands ----
def _one_line(invoke):
    """A command that meets memory it cannot read says so in one line, as
gdb's own commands do, instead of a Python trace."""
    def answer(self, arg, from_tty):
        try:
            invoke(self, arg, from_tty)
        except gdb.MemoryError as e:
            raise gdb.GdbError("krt: %s" % e)
    return answer


class KrtCommand(gdb.Command):
    """Show the state of a program of the krt run-time library.
The commands read the program's memory (or a core file); they call nothing."""

    def __init__(self):
        super().__init__("krt", gdb.COMMAND_DATA, gdb.COMPLETE_NONE, True)


class KrtHistory(gdb.Command):
    """Print a coroutine's procedure history as the exception report does.
Usage: krt history [RECORD]
The lines, innermost first, are those the unhandled-exception report would
print now. RECORD is the address of a coroutine's record (default: the
running coroutine)."""

    def __init__(self):
        super().__init__("krt history", gdb.COMMAND_DATA, gdb.COMPLETE_EXPRESSION)

    @_one_line
    def invoke(self, arg, from_tty):
        co = coroutine_arg(arg)
        for line in history_lines(co, co == current_coroutine()):
            gdb.write(line + "\n")


class KrtHandlers(gdb.Command):
    """Print a coroutine's linked handler frames, innermost first.
Usage: krt handlers [RECORD]
Each frame: its address, state (armed, raised, off, on), the history depth
saved when it was linked, and the exception source it holds (traps or
assertions for the library's two), with the number and message there.
RECORD is the address of a coroutine's record (default: the running one)."""

    def __init__(self):
        super().__init__("krt handlers", gdb.COMMAND_DATA, gdb.COMPLETE_EXPRESSION)

    @_one_line
    def invoke(self, arg, from_tty):
        for line in handler_lines(coroutine_arg(arg)):
            gdb.write(line + "\n")


class KrtCoroutines(gdb.Command):
    """Print the ring of coroutines; * marks the running one.
Usage: krt coroutines
From the running coroutine along the ring: the record's address, the stack
base, the stack pointer saved when it last switched away, the number of
linked handler frames, the history depth and the body's name."""

    def __init__(self):
        super().__init__("krt coroutines", gdb.COMMAND_DATA, gdb.COMPLETE_NONE)

    @_one_line
    def invoke(self, arg, from_tty):
        for line in coroutine_lines():
            gdb.write(line + "\n")


class KrtHeap(gdb.Command):
    """Print the heap's counters, its blocks and its objects by type.
Usage: krt heap
The counters are the library's globals; blocks and objects come from a walk
of the allocator's block lists, as the collector's sweep walks them."""

    def __init__(self):
        super().__init__("krt heap", gdb.COMMAND_DATA, gdb.COMPLETE_NONE)

    @_one_line
    def invoke(self, arg, from_tty):
        for line in heap_lines():
            gdb.write(line + "\n")


class KrtObject(gdb.Command):
    """Print one heap object: type, size, flags and data words.
Usage: krt object ADDRESS [WORDS]
ADDRESS is what the program's pointer holds (the first data byte); WORDS
limits the 32-bit words shown (default 64)."""

    def __init__(self):
        super().__init__("krt object", gdb.COMMAND_DATA, gdb.COMPLETE_EXPRESSION)

    @_one_line
    def invoke(self, arg, from_tty):
        args = gdb.string_to_argv(arg)
        if not args or len(args) > 2:
            raise gdb.GdbError("usage: krt object ADDRESS [WORDS]")
        data = int(_in_c("(unsigned long)(%s)" % args[0]))
        limit = int(args[1]) if len(args) > 1 else 64
        for line in object_lines(data, limit):
            gdb.write(line + "\n")


# ---- Pretty-printer ----
class HeapObjectPrinter:
    WORDS = 8

    def __init__(self, address, view):
        self.address = address
        self.view = view

    def to_string(self):
        name, size, flags, words = self.view
        shown = [u32(self.address + WORD * i) for i in range(min(words, self.WORDS))]
        more = " ..." if words > self.WORDS else ""
        return "0x%08x <%s, %d bytes: %s%s>" % (
            self.address, name, size, " ".join("0x%08x" % w for w in shown), more)


class HeapObjectPrinters(gdb.printing.PrettyPrinter):
    """Pointers whose target is a heap object, but for pointers to characters
    (texts) and to code. The header, its block and its descriptor must all
    be valid, so that no other pointer is taken for one."""

    def __init__(self):
        super().__init__("krt-heap-object")

    def __call__(self, value):
        t = value.type.strip_typedefs()
        if t.code != gdb.TYPE_CODE_PTR:
            return None
        target = t.target().strip_typedefs()
        if target.code == gdb.TYPE_CODE_FUNC or (target.code == gdb.TYPE_CODE_INT and target.sizeof == 1):
            return None
        try:
            address = int(value)
        except gdb.error:
            return None
        if address < 4096 or address % GRAIN:
            return None
        view = object_view(address)
        if view is None or view[0].startswith("(no descriptor"):
            return None
        return HeapObjectPrinter(address, view)


def _register():
    # Loading the script again (auto-load and `source`) replaces it all.
    KrtCommand()
    KrtHistory()
    KrtHandlers()
    KrtCoroutines()
    KrtHeap()
    KrtObject()
    printer = HeapObjectPrinters()
    gdb.printing.register_pretty_printer(None, printer, replace=True)


_register()
