#pragma once

#include <stdint.h>

// On-disk records of the minidump format (little endian, packed).
namespace google_breakpad {
namespace md {

enum : uint32_t {
    kSignature = 0x504d444d, // "MDMP"
    kVersion = 0xa793,
    kStreamThreadList = 3,
    kStreamModuleList = 4,
    kStreamMemoryList = 5,
    kStreamException = 6,
    kStreamSystemInfo = 7,
    kStreamLinuxMaps = 0x47670009,
    kCpuArchAmd64 = 9,
    kCpuArchArm64 = 12,
    kPlatformLinux = 0x8201,
    kContextAmd64 = 0x00100000,
    kContextAmd64Control = kContextAmd64 | 0x1,
    kContextAmd64Integer = kContextAmd64 | 0x2,
    kContextAmd64Segments = kContextAmd64 | 0x4,
    kContextAmd64Float = kContextAmd64 | 0x8,
    kCvSignaturePdb70 = 0x53445352, // "RSDS"
};

#pragma pack(push, 1)
struct Location
{
    uint32_t dataSize;
    uint32_t rva;
};

struct Header
{
    uint32_t signature;
    uint32_t version;
    uint32_t streamCount;
    uint32_t streamDirectoryRva;
    uint32_t checksum;
    uint32_t timeDateStamp;
    uint64_t flags;
};

struct Directory
{
    uint32_t streamType;
    Location location;
};

struct MemoryDescriptor
{
    uint64_t startOfMemoryRange;
    Location memory;
};

struct Thread
{
    uint32_t threadId;
    uint32_t suspendCount;
    uint32_t priorityClass;
    uint32_t priority;
    uint64_t teb;
    MemoryDescriptor stack;
    Location threadContext;
};

struct FixedFileInfo
{
    uint32_t words[13];
};

struct Module
{
    uint64_t baseOfImage;
    uint32_t sizeOfImage;
    uint32_t checksum;
    uint32_t timeDateStamp;
    uint32_t moduleNameRva;
    FixedFileInfo versionInfo;
    Location cvRecord;
    Location miscRecord;
    uint64_t reserved0;
    uint64_t reserved1;
};

struct Exception
{
    uint32_t exceptionCode;
    uint32_t exceptionFlags;
    uint64_t exceptionRecord;
    uint64_t exceptionAddress;
    uint32_t numberParameters;
    uint32_t unusedAlignment;
    uint64_t exceptionInformation[15];
};

struct ExceptionStream
{
    uint32_t threadId;
    uint32_t alignment;
    Exception exceptionRecord;
    Location threadContext;
};

struct SystemInfo
{
    uint16_t processorArchitecture;
    uint16_t processorLevel;
    uint16_t processorRevision;
    uint8_t numberOfProcessors;
    uint8_t productType;
    uint32_t majorVersion;
    uint32_t minorVersion;
    uint32_t buildNumber;
    uint32_t platformId;
    uint32_t csdVersionRva;
    uint16_t suiteMask;
    uint16_t reserved2;
    uint32_t cpu[6];
};

struct Uint128
{
    uint64_t low;
    uint64_t high;
};

struct ContextAmd64
{
    uint64_t pHome[6];
    uint32_t contextFlags;
    uint32_t mxCsr;
    uint16_t cs, ds, es, fs, gs, ss;
    uint32_t eflags;
    uint64_t dr0, dr1, dr2, dr3, dr6, dr7;
    uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
    uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    uint64_t rip;
    uint8_t floatSave[512];
    Uint128 vectorRegister[26];
    uint64_t vectorControl;
    uint64_t debugControl;
    uint64_t lastBranchToRip;
    uint64_t lastBranchFromRip;
    uint64_t lastExceptionToRip;
    uint64_t lastExceptionFromRip;
};
#pragma pack(pop)

static_assert(sizeof(Header) == 32, "header size");
static_assert(sizeof(Directory) == 12, "directory size");
static_assert(sizeof(Thread) == 48, "thread size");
static_assert(sizeof(Module) == 108, "module size");
static_assert(sizeof(ExceptionStream) == 168, "exception size");
static_assert(sizeof(SystemInfo) == 56, "system info size");
static_assert(sizeof(ContextAmd64) == 1232, "amd64 context size");

} // namespace md
} // namespace google_breakpad
