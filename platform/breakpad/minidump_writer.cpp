#include "minidump_writer.h"

#include "minidump_format.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

namespace google_breakpad {
namespace {

// Everything below lives in static storage: the writer runs inside a signal handler
// and must not touch the heap.
constexpr size_t kMapsCapacity = 1024 * 1024;
constexpr int kMaxMappings = 8192;
constexpr int kMaxModules = 1024;
constexpr uint64_t kMaxStackBytes = 512 * 1024;
constexpr uint64_t kRedZone = 128;

struct Mapping
{
    uint64_t start;
    uint64_t end;
    uint64_t offset;
    bool readable;
    bool executable;
    const char *path; // points into g_maps, not terminated
    int pathLength;
};

struct ModuleInfo
{
    uint64_t base;
    uint64_t end;
    const char *path;
    int pathLength;
    bool executable;
};

char g_maps[kMapsCapacity];
size_t g_mapsLength = 0;
Mapping g_mappings[kMaxMappings];
int g_mappingCount = 0;
ModuleInfo g_modules[kMaxModules];
int g_moduleCount = 0;
md::Module g_moduleRecords[kMaxModules];
uint8_t g_scratch[8192];

// Gathered at installation.
uint8_t g_cpuCount = 1;
uint16_t g_cpuLevel = 0;
uint16_t g_cpuRevision = 0;
uint32_t g_cpuVendor[3] = {0, 0, 0};
uint32_t g_cpuVersion = 0;
uint32_t g_cpuFeatures = 0;
// Where the process's argument and environment texts start (at the top of the main
// thread's stack): a copied stack ends below them, since a launch link's tokens and
// the environment are no part of a crash report. 0: not known.
uint64_t g_argumentsStart = 0;

// Fields 48 to 51 of /proc/self/stat: the start and end of the arguments and of the
// environment.
void readArgumentBlock()
{
    char text[4096];
    const int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ssize_t length = 0;
    for (;;) {
        const ssize_t n = read(fd, text + length, sizeof(text) - 1 - size_t(length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        length += n;
    }
    close(fd);
    text[length] = 0;
    // The name in field 2 may hold blanks and parentheses: fields are counted after
    // its last closing parenthesis, which ends field 2.
    const char *p = strrchr(text, ')');
    if (!p)
        return;
    ++p;
    uint64_t fields[4] = {0, 0, 0, 0};
    for (int field = 3; field <= 51 && *p; ++field) {
        while (*p == ' ')
            ++p;
        const char *start = p;
        uint64_t value = 0;
        while (*p >= '0' && *p <= '9')
            value = value * 10 + uint64_t(*p++ - '0');
        while (*p && *p != ' ')
            ++p;
        if (field >= 48 && p != start)
            fields[field - 48] = value;
    }
    const uint64_t arguments = fields[0];
    const uint64_t environment = fields[2];
    g_argumentsStart = arguments != 0 && (environment == 0 || arguments < environment) ? arguments : environment;
}

bool readMaps()
{
    g_mapsLength = 0;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    while (g_mapsLength < kMapsCapacity) {
        const ssize_t n = read(fd, g_maps + g_mapsLength, kMapsCapacity - g_mapsLength);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        g_mapsLength += size_t(n);
    }
    close(fd);
    return g_mapsLength > 0;
}

bool parseHex(const char *&p, const char *end, uint64_t *value)
{
    uint64_t v = 0;
    const char *start = p;
    while (p < end) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        v = (v << 4) | uint64_t(digit);
        ++p;
    }
    *value = v;
    return p != start;
}

void skipBlanks(const char *&p, const char *end)
{
    while (p < end && *p == ' ')
        ++p;
}

void skipField(const char *&p, const char *end)
{
    while (p < end && *p != ' ' && *p != '\n')
        ++p;
}

// One line: "start-end perms offset dev inode   path".
void parseMaps()
{
    g_mappingCount = 0;
    const char *p = g_maps;
    const char *end = g_maps + g_mapsLength;
    while (p < end && g_mappingCount < kMaxMappings) {
        const char *lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n')
            ++lineEnd;
        Mapping m = {};
        const char *q = p;
        bool ok = parseHex(q, lineEnd, &m.start) && q < lineEnd && *q++ == '-'
            && parseHex(q, lineEnd, &m.end);
        if (ok) {
            skipBlanks(q, lineEnd);
            if (lineEnd - q >= 4) {
                m.readable = q[0] == 'r';
                m.executable = q[2] == 'x';
            }
            skipField(q, lineEnd);
            skipBlanks(q, lineEnd);
            ok = parseHex(q, lineEnd, &m.offset);
            skipBlanks(q, lineEnd);
            skipField(q, lineEnd); // device
            skipBlanks(q, lineEnd);
            skipField(q, lineEnd); // inode
            skipBlanks(q, lineEnd);
            m.path = q;
            m.pathLength = int(lineEnd - q);
        }
        if (ok)
            g_mappings[g_mappingCount++] = m;
        p = lineEnd + 1;
    }
}

bool samePath(const char *a, int aLength, const char *b, int bLength)
{
    return aLength == bLength && memcmp(a, b, size_t(aLength)) == 0;
}

// Consecutive mappings of one file, starting at file offset 0, form one module.
void collectModules()
{
    g_moduleCount = 0;
    for (int i = 0; i < g_mappingCount; ++i) {
        const Mapping &m = g_mappings[i];
        if (m.pathLength <= 0 || m.path[0] != '/')
            continue;
        if (g_moduleCount > 0) {
            ModuleInfo &last = g_modules[g_moduleCount - 1];
            if (samePath(last.path, last.pathLength, m.path, m.pathLength) && m.start >= last.end) {
                last.end = m.end;
                last.executable = last.executable || m.executable;
                continue;
            }
        }
        if (m.offset != 0 || g_moduleCount >= kMaxModules)
            continue;
        g_modules[g_moduleCount++] = {m.start, m.end, m.path, m.pathLength, m.executable};
    }
    // Only modules with code are of interest to a stack walk.
    int kept = 0;
    for (int i = 0; i < g_moduleCount; ++i) {
        if (g_modules[i].executable)
            g_modules[kept++] = g_modules[i];
    }
    g_moduleCount = kept;
}

const Mapping *mappingAt(uint64_t address)
{
    for (int i = 0; i < g_mappingCount; ++i) {
        if (address >= g_mappings[i].start && address < g_mappings[i].end)
            return &g_mappings[i];
    }
    return nullptr;
}

// Whether [address, address + length) lies in readable memory, by the maps.
bool isReadable(uint64_t address, uint64_t length)
{
    while (length > 0) {
        const Mapping *m = mappingAt(address);
        if (!m || !m->readable)
            return false;
        const uint64_t available = m->end - address;
        if (available >= length)
            return true;
        address += available;
        length -= available;
    }
    return true;
}

// The GNU build id of an ELF module mapped at base; returns its length.
int buildId(uint64_t base, uint8_t *out, int capacity)
{
    if (!isReadable(base, sizeof(Elf64_Ehdr)))
        return 0;
    const Elf64_Ehdr *ehdr = reinterpret_cast<const Elf64_Ehdr *>(base);
    if (memcmp(ehdr->e_ident, ELFMAG, SELFMAG) != 0 || ehdr->e_ident[EI_CLASS] != ELFCLASS64
        || ehdr->e_phentsize != sizeof(Elf64_Phdr))
        return 0;
    const uint64_t phdrAddress = base + ehdr->e_phoff;
    if (!isReadable(phdrAddress, uint64_t(ehdr->e_phnum) * sizeof(Elf64_Phdr)))
        return 0;
    const Elf64_Phdr *phdrs = reinterpret_cast<const Elf64_Phdr *>(phdrAddress);
    uint64_t lowestLoad = ~uint64_t(0);
    for (int i = 0; i < ehdr->e_phnum; ++i) {
        if (phdrs[i].p_type == PT_LOAD && phdrs[i].p_vaddr < lowestLoad)
            lowestLoad = phdrs[i].p_vaddr;
    }
    if (lowestLoad == ~uint64_t(0))
        return 0;
    const uint64_t bias = base - (lowestLoad & ~uint64_t(0xfff));
    for (int i = 0; i < ehdr->e_phnum; ++i) {
        if (phdrs[i].p_type != PT_NOTE)
            continue;
        uint64_t note = bias + phdrs[i].p_vaddr;
        const uint64_t noteEnd = note + phdrs[i].p_memsz;
        if (!isReadable(note, phdrs[i].p_memsz))
            continue;
        while (note + sizeof(Elf64_Nhdr) <= noteEnd) {
            const Elf64_Nhdr *nhdr = reinterpret_cast<const Elf64_Nhdr *>(note);
            const uint64_t nameAt = note + sizeof(Elf64_Nhdr);
            const uint64_t descAt = nameAt + ((nhdr->n_namesz + 3) & ~3u);
            const uint64_t next = descAt + ((nhdr->n_descsz + 3) & ~3u);
            if (next > noteEnd)
                break;
            if (nhdr->n_type == NT_GNU_BUILD_ID && nhdr->n_namesz == 4
                && memcmp(reinterpret_cast<const void *>(nameAt), "GNU", 4) == 0) {
                const int n = int(nhdr->n_descsz) < capacity ? int(nhdr->n_descsz) : capacity;
                memcpy(out, reinterpret_cast<const void *>(descAt), size_t(n));
                return n;
            }
            note = next;
        }
    }
    return 0;
}

class FileWriter
{
public:
    explicit FileWriter(int fd) : m_fd(fd) {}

    // Reserves length bytes at the end (aligned to 8) and returns their offset.
    uint32_t reserve(uint32_t length)
    {
        m_position = (m_position + 7) & ~uint64_t(7);
        const uint32_t at = uint32_t(m_position);
        m_position += length;
        return at;
    }

    bool writeAt(uint32_t offset, const void *data, size_t length)
    {
        const char *p = static_cast<const char *>(data);
        uint64_t at = offset;
        while (length > 0) {
            const ssize_t n = pwrite(m_fd, p, length, off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_ok = false;
                return false;
            }
            p += n;
            at += uint64_t(n);
            length -= size_t(n);
        }
        return true;
    }

    uint32_t append(const void *data, uint32_t length)
    {
        const uint32_t at = reserve(length);
        writeAt(at, data, length);
        return at;
    }

    // A length-prefixed UTF-16 text from UTF-8 bytes; returns its offset.
    uint32_t appendString(const char *utf8, int length)
    {
        uint16_t *units = reinterpret_cast<uint16_t *>(g_scratch + 4);
        const int capacity = int((sizeof(g_scratch) - 6) / 2) - 2;
        int count = 0;
        for (int i = 0; i < length && count < capacity;) {
            const uint8_t c = uint8_t(utf8[i]);
            uint32_t cp = c;
            int extra = 0;
            if (c >= 0xf0) { cp = c & 0x07; extra = 3; }
            else if (c >= 0xe0) { cp = c & 0x0f; extra = 2; }
            else if (c >= 0xc0) { cp = c & 0x1f; extra = 1; }
            ++i;
            for (int k = 0; k < extra && i < length; ++k, ++i)
                cp = (cp << 6) | (uint8_t(utf8[i]) & 0x3f);
            if (cp >= 0x10000) {
                cp -= 0x10000;
                units[count++] = uint16_t(0xd800 + (cp >> 10));
                units[count++] = uint16_t(0xdc00 + (cp & 0x3ff));
            } else {
                units[count++] = uint16_t(cp);
            }
        }
        units[count] = 0;
        const uint32_t bytes = uint32_t(count) * 2;
        memcpy(g_scratch, &bytes, 4);
        return append(g_scratch, 4 + bytes + 2);
    }

    bool ok() const { return m_ok; }
    uint32_t size() const { return uint32_t(m_position); }

private:
    int m_fd;
    uint64_t m_position = 0;
    bool m_ok = true;
};

#if defined(__x86_64__)
void fillContext(const CrashContext &crash, md::ContextAmd64 *c)
{
    memset(c, 0, sizeof(*c));
    const greg_t *g = crash.context.uc_mcontext.gregs;
    c->contextFlags = md::kContextAmd64Control | md::kContextAmd64Integer
        | md::kContextAmd64Segments | md::kContextAmd64Float;
    c->cs = uint16_t(g[REG_CSGSFS] & 0xffff);
    c->gs = uint16_t((g[REG_CSGSFS] >> 16) & 0xffff);
    c->fs = uint16_t((g[REG_CSGSFS] >> 32) & 0xffff);
    c->eflags = uint32_t(g[REG_EFL]);
    c->rax = uint64_t(g[REG_RAX]);
    c->rcx = uint64_t(g[REG_RCX]);
    c->rdx = uint64_t(g[REG_RDX]);
    c->rbx = uint64_t(g[REG_RBX]);
    c->rsp = uint64_t(g[REG_RSP]);
    c->rbp = uint64_t(g[REG_RBP]);
    c->rsi = uint64_t(g[REG_RSI]);
    c->rdi = uint64_t(g[REG_RDI]);
    c->r8 = uint64_t(g[REG_R8]);
    c->r9 = uint64_t(g[REG_R9]);
    c->r10 = uint64_t(g[REG_R10]);
    c->r11 = uint64_t(g[REG_R11]);
    c->r12 = uint64_t(g[REG_R12]);
    c->r13 = uint64_t(g[REG_R13]);
    c->r14 = uint64_t(g[REG_R14]);
    c->r15 = uint64_t(g[REG_R15]);
    c->rip = uint64_t(g[REG_RIP]);
    static_assert(sizeof(crash.fpstate) == sizeof(c->floatSave), "fxsave area");
    memcpy(c->floatSave, &crash.fpstate, sizeof(c->floatSave));
    c->mxCsr = crash.fpstate.mxcsr;
}
#endif

uint32_t parseNumber(const char *&p)
{
    uint32_t v = 0;
    while (*p >= '0' && *p <= '9')
        v = v * 10 + uint32_t(*p++ - '0');
    return v;
}

} // namespace

void PrepareMinidumpWriter()
{
    readArgumentBlock();
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    g_cpuCount = uint8_t(cpus > 0 && cpus < 255 ? cpus : 1);
#if defined(__x86_64__)
    uint32_t a, b, c, d;
    __asm__ volatile("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(0), "c"(0));
    g_cpuVendor[0] = b;
    g_cpuVendor[1] = d;
    g_cpuVendor[2] = c;
    __asm__ volatile("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(1), "c"(0));
    g_cpuVersion = a;
    g_cpuFeatures = d;
    uint32_t family = (a >> 8) & 0xf;
    uint32_t model = (a >> 4) & 0xf;
    if (family == 0xf)
        family += (a >> 20) & 0xff;
    if (family == 0x6 || family >= 0xf)
        model += ((a >> 16) & 0xf) << 4;
    g_cpuLevel = uint16_t(family);
    g_cpuRevision = uint16_t((model << 8) | (a & 0xf));
#endif
}

bool WriteMinidump(const char *path, const CrashContext &crash)
{
#if !defined(__x86_64__)
    (void)path;
    (void)crash;
    return false;
#else
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    readMaps();
    parseMaps();
    collectModules();

    enum { kStreamCount = 6 };
    FileWriter out(fd);
    const uint32_t headerAt = out.reserve(sizeof(md::Header));
    const uint32_t directoryAt = out.reserve(kStreamCount * sizeof(md::Directory));
    md::Directory directory[kStreamCount];
    memset(directory, 0, sizeof(directory));

    // System information.
    md::SystemInfo system;
    memset(&system, 0, sizeof(system));
    system.processorArchitecture = md::kCpuArchAmd64;
    system.processorLevel = g_cpuLevel;
    system.processorRevision = g_cpuRevision;
    system.numberOfProcessors = g_cpuCount;
    system.platformId = md::kPlatformLinux;
    system.cpu[0] = g_cpuVendor[0];
    system.cpu[1] = g_cpuVendor[1];
    system.cpu[2] = g_cpuVendor[2];
    system.cpu[3] = g_cpuVersion;
    system.cpu[4] = g_cpuFeatures;
    struct utsname uts;
    char osText[sizeof(uts.release) + sizeof(uts.version) + 2];
    int osLength = 0;
    if (uname(&uts) == 0) {
        const char *p = uts.release;
        system.majorVersion = parseNumber(p);
        if (*p == '.')
            ++p;
        system.minorVersion = parseNumber(p);
        if (*p == '.')
            ++p;
        system.buildNumber = parseNumber(p);
        const size_t r = strlen(uts.release);
        const size_t v = strlen(uts.version);
        memcpy(osText, uts.release, r);
        osText[r] = ' ';
        memcpy(osText + r + 1, uts.version, v);
        osLength = int(r + 1 + v);
    }
    system.csdVersionRva = out.appendString(osText, osLength);
    directory[0] = {md::kStreamSystemInfo, {sizeof(system), out.append(&system, sizeof(system))}};

    // The crashing thread: its registers and its stack.
    md::ContextAmd64 context;
    fillContext(crash, &context);
    const uint32_t contextAt = out.append(&context, sizeof(context));

    uint64_t stackStart = context.rsp > kRedZone ? context.rsp - kRedZone : context.rsp;
    uint64_t stackLength = 0;
    if (const Mapping *m = mappingAt(stackStart) ? mappingAt(stackStart) : mappingAt(context.rsp)) {
        if (stackStart < m->start)
            stackStart = m->start;
        stackLength = m->end - stackStart;
        if (stackLength > kMaxStackBytes)
            stackLength = kMaxStackBytes;
        // The main thread's stack: the arguments and the environment above it stay out.
        if (g_argumentsStart > stackStart && g_argumentsStart < stackStart + stackLength)
            stackLength = g_argumentsStart - stackStart;
    }
    uint32_t stackAt = out.reserve(uint32_t(stackLength));
    if (stackLength > 0 && !out.writeAt(stackAt, reinterpret_cast<const void *>(stackStart), stackLength))
        stackLength = 0;

    struct {
        uint32_t count;
        md::Thread thread;
    } __attribute__((packed)) threads;
    memset(&threads, 0, sizeof(threads));
    threads.count = 1;
    threads.thread.threadId = uint32_t(crash.tid);
    threads.thread.stack.startOfMemoryRange = stackStart;
    threads.thread.stack.memory = {uint32_t(stackLength), stackAt};
    threads.thread.threadContext = {sizeof(context), contextAt};
    directory[1] = {md::kStreamThreadList, {sizeof(threads), out.append(&threads, sizeof(threads))}};

    // The exception: signal number, signal code, faulting address, thread.
    md::ExceptionStream exception;
    memset(&exception, 0, sizeof(exception));
    exception.threadId = uint32_t(crash.tid);
    exception.exceptionRecord.exceptionCode = uint32_t(crash.signo);
    exception.exceptionRecord.exceptionFlags = uint32_t(crash.code);
    exception.exceptionRecord.exceptionAddress = crash.address;
    exception.threadContext = {sizeof(context), contextAt};
    directory[2] = {md::kStreamException, {sizeof(exception), out.append(&exception, sizeof(exception))}};

    struct {
        uint32_t count;
        md::MemoryDescriptor range;
    } __attribute__((packed)) memory;
    memory.count = 1;
    memory.range = threads.thread.stack;
    directory[3] = {md::kStreamMemoryList, {sizeof(memory), out.append(&memory, sizeof(memory))}};

    // Modules: names and build ids.
    const uint32_t moduleListSize = 4 + uint32_t(g_moduleCount) * sizeof(md::Module);
    const uint32_t moduleListAt = out.reserve(moduleListSize);
    for (int i = 0; i < g_moduleCount; ++i) {
        const ModuleInfo &info = g_modules[i];
        md::Module &record = g_moduleRecords[i];
        memset(&record, 0, sizeof(record));
        record.baseOfImage = info.base;
        record.sizeOfImage = uint32_t(info.end - info.base);
        record.moduleNameRva = out.appendString(info.path, info.pathLength);

        uint8_t id[64];
        memset(id, 0, sizeof(id));
        buildId(info.base, id, sizeof(id));
        int nameStart = info.pathLength;
        while (nameStart > 0 && info.path[nameStart - 1] != '/')
            --nameStart;
        const int nameLength = info.pathLength - nameStart;
        const uint32_t cvSize = 4 + 16 + 4 + uint32_t(nameLength) + 1;
        if (cvSize <= sizeof(g_scratch)) {
            const uint32_t signature = md::kCvSignaturePdb70;
            const uint32_t age = 0;
            memcpy(g_scratch, &signature, 4);
            memcpy(g_scratch + 4, id, 16);
            memcpy(g_scratch + 20, &age, 4);
            memcpy(g_scratch + 24, info.path + nameStart, size_t(nameLength));
            g_scratch[24 + nameLength] = 0;
            record.cvRecord = {cvSize, out.append(g_scratch, cvSize)};
        }
    }
    const uint32_t moduleCount = uint32_t(g_moduleCount);
    out.writeAt(moduleListAt, &moduleCount, 4);
    out.writeAt(moduleListAt + 4, g_moduleRecords, size_t(g_moduleCount) * sizeof(md::Module));
    directory[4] = {md::kStreamModuleList, {moduleListSize, moduleListAt}};

    // The process's memory map as text.
    directory[5] = {md::kStreamLinuxMaps, {uint32_t(g_mapsLength), out.append(g_maps, uint32_t(g_mapsLength))}};

    md::Header header;
    memset(&header, 0, sizeof(header));
    header.signature = md::kSignature;
    header.version = md::kVersion;
    header.streamCount = kStreamCount;
    header.streamDirectoryRva = directoryAt;
    header.timeDateStamp = uint32_t(time(nullptr));
    out.writeAt(directoryAt, directory, sizeof(directory));
    out.writeAt(headerAt, &header, sizeof(header));

    const bool ok = out.ok();
    close(fd);
    // A dump cut short (a full disk) is no dump: readers refuse it, and it would
    // only be uploaded.
    if (!ok)
        unlink(path);
    return ok;
#endif
}

} // namespace google_breakpad
