// Test helper, loaded with LD_PRELOAD: an allocator that gives the storage freed last to the
// next request of any size and fills freed storage with 0xEF. Storage that grows twice then
// comes back to its first address, and anything still viewing freed storage reads nonsense, so
// code that takes an unchanged address for unmoved storage fails every time rather than on
// the odd run where the system's allocator happens to do the same.
#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t slot_bytes = 256 * 1024;  // every request that fits takes a whole slot
constexpr size_t arena_bytes = size_t{1} << 36;

// Just before each block: where its storage starts, the size asked for, and the length mapped
// for it alone (0 for a slot).
struct Header {
    char* base;
    size_t size;
    size_t mapped;
};

char* arena = nullptr;
size_t arena_used = 0;
char* free_slots = nullptr;  // each free slot holds the next one's address
volatile int busy = 0;

struct Lock {
    Lock() {
        while (__atomic_exchange_n(&busy, 1, __ATOMIC_ACQUIRE)) {
        }
    }
    ~Lock() { __atomic_store_n(&busy, 0, __ATOMIC_RELEASE); }
};

Header* header_of(void* block) { return reinterpret_cast<Header*>(block) - 1; }

void* give(size_t size, size_t align) {
    if (align < alignof(std::max_align_t)) align = alignof(std::max_align_t);
    const size_t need = size + sizeof(Header) + align;
    if (need < size) return nullptr;
    char* base = nullptr;
    size_t mapped = 0;
    if (need <= slot_bytes) {
        const Lock lock;
        if (!arena) {
            void* made = mmap(nullptr, arena_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            arena = made == MAP_FAILED ? nullptr : static_cast<char*>(made);
        }
        if (free_slots) {
            base = free_slots;
            std::memcpy(&free_slots, base, sizeof free_slots);
        } else if (arena && arena_used + slot_bytes <= arena_bytes) {
            base = arena + arena_used;
            arena_used += slot_bytes;
        }
    } else {
        void* made = mmap(nullptr, need, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (made != MAP_FAILED) {
            base = static_cast<char*>(made);
            mapped = need;
        }
    }
    if (!base) return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(base) + sizeof(Header);
    char* block = reinterpret_cast<char*>((first + align - 1) / align * align);
    *header_of(block) = {base, size, mapped};
    return block;
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
    void* block = give(size, 0);
    if (!block) errno = ENOMEM;
    return block;
}

void free(void* block) {
    if (!block) return;
    const Header header = *header_of(block);
    if (header.mapped) {
        munmap(header.base, header.mapped);
        return;
    }
    std::memset(block, 0xEF, header.size);
    const Lock lock;
    std::memcpy(header.base, &free_slots, sizeof free_slots);
    free_slots = header.base;
}

void* calloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    void* block = malloc(count * size);
    if (block) std::memset(block, 0, count * size);
    return block;
}

void* realloc(void* old, size_t size) {
    if (!old) return malloc(size);
    void* block = malloc(size);
    if (!block) return nullptr;
    const size_t kept = header_of(old)->size;
    std::memcpy(block, old, kept < size ? kept : size);
    free(old);
    return block;
}

size_t malloc_usable_size(void* block) { return block ? header_of(block)->size : 0; }

int posix_memalign(void** out, size_t align, size_t size) {
    *out = give(size, align);
    return *out ? 0 : ENOMEM;
}
void* aligned_alloc(size_t align, size_t size) { return give(size, align); }
void* memalign(size_t align, size_t size) { return give(size, align); }
void* valloc(size_t size) { return give(size, 4096); }
void* pvalloc(size_t size) { return give((size + 4095) / 4096 * 4096, 4096); }

}  // extern "C"
