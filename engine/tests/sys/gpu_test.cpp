#include "sys/gpu.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sys/process_facts.h"
#include "sys/system.h"

namespace {

// A zeroed record of `size` bytes with values written at their offsets.
struct Fixture {
    std::vector<std::byte> bytes;
    explicit Fixture(size_t size) : bytes(size, std::byte{0}) {}
    template <class T>
    Fixture& put(size_t offset, T value) {
        std::memcpy(bytes.data() + offset, &value, sizeof value);
        return *this;
    }
    Fixture& text(size_t offset, std::u16string_view units) {
        std::memcpy(bytes.data() + offset, units.data(), units.size() * 2);
        return *this;
    }
    std::span<const std::byte> span() const { return bytes; }
};

uint64_t own_start_time() { return process_start_time(open_process_for_query(current_process_id())).value_or(0); }

}  // namespace

TEST(GpuRecords, EnumeratedAdapters) {
    Fixture f(3 * 20);
    f.put<uint32_t>(0, 0x40000000).put<uint32_t>(4, 0x1234).put<int32_t>(8, 0);
    f.put<uint32_t>(20, 0x40000040).put<uint32_t>(24, 0xABCD).put<int32_t>(28, -2);
    const auto adapters = parse_enumerated_adapters(f.span(), 2);
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].handle, 0x40000000u);
    EXPECT_EQ(adapters[0].luid, (GpuLuid{0x1234, 0}));
    EXPECT_EQ(adapters[1].handle, 0x40000040u);
    EXPECT_EQ(adapters[1].luid, (GpuLuid{0xABCD, -2}));

    // A count beyond the bytes reads only the records that are there.
    EXPECT_EQ(parse_enumerated_adapters(f.span(), 9).size(), 3u);
    EXPECT_EQ(parse_enumerated_adapters(f.span().first(39), 2).size(), 1u);
    EXPECT_TRUE(parse_enumerated_adapters({}, 4).empty());
}

TEST(GpuRecords, RegistryInfoGivesTheAdapterName) {
    struct Case {
        std::u16string name;
        const char* text;
    };
    const Case cases[] = {
        {u"  Quemby Graphics 770 \t", "Quemby Graphics 770"},
        {u"", ""},
        {std::u16string(u"Caf\u00e9 ") + char16_t(0xD800) + u"X", "Caf\u00e9 \uFFFDX"},  // a lone surrogate
        {std::u16string(260, u'A'), nullptr},  // no NUL within the 260 units: all of them
    };
    for (const Case& c : cases) {
        Fixture f(kmt_registry_info_bytes);
        f.text(0, c.name);
        f.text(520, u"BIOS text");  // the next text is not part of the name
        const std::string expected = c.text ? c.text : std::string(260, 'A');
        EXPECT_EQ(parse_registry_adapter_name(f.span()), expected);
    }
    // Short bytes give what is there.
    Fixture f(12);
    f.text(0, u"Quemby");
    EXPECT_EQ(parse_registry_adapter_name(f.span().first(11)), "Quemb");
}

TEST(GpuRecords, NodeMetadata) {
    // The packed record Windows answers: 78 bytes, the flags at 72 and two flag bytes after them.
    Fixture f(78);
    f.put<uint32_t>(0, 3).put<uint32_t>(4, 2).text(8, u" Video Codec 1 ");
    const auto metadata = parse_node_metadata(f.span());
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->engine_type, 2u);
    EXPECT_EQ(metadata->friendly_name, "Video Codec 1");

    // A 32-unit name without its NUL stops at the flags that follow it.
    Fixture full(78);
    full.put<uint32_t>(4, 1).text(8, std::u16string(32, u'n')).put<uint32_t>(72, 0x41);
    EXPECT_EQ(parse_node_metadata(full.span())->friendly_name, std::string(32, 'n'));

    EXPECT_FALSE(parse_node_metadata(f.span().first(77)));
}

TEST(GpuRecords, StatisticsResults) {
    Fixture adapter(776);
    adapter.put<uint32_t>(0, 5).put<uint32_t>(4, 9);
    const auto statistics = parse_adapter_statistics(adapter.span());
    ASSERT_TRUE(statistics);
    EXPECT_EQ(statistics->segment_count, 5u);
    EXPECT_EQ(statistics->node_count, 9u);

    Fixture segment(776);
    segment.put<uint64_t>(0, 1ULL << 33).put<uint64_t>(8, 77).put<uint32_t>(40, 1);
    EXPECT_EQ(parse_segment_aperture(segment.span()), 1u);
    EXPECT_EQ(parse_process_segment_bytes(segment.span()), 1ULL << 33);

    Fixture node(776);
    node.put<int64_t>(0, 123'456'789).put<uint32_t>(8, 1000);
    EXPECT_EQ(parse_process_node_time(node.span()), 123'456'789);
    node.put<int64_t>(0, -1);
    EXPECT_EQ(parse_process_node_time(node.span()), -1);  // the caller rejects it

    EXPECT_FALSE(parse_adapter_statistics(adapter.span().first(7)));
    EXPECT_FALSE(parse_segment_aperture(segment.span().first(43)));
    EXPECT_FALSE(parse_process_node_time({}));
}

TEST(GpuRecords, DrmFdinfo) {
    const char* render_client =
        "pos:\t0\nflags:\t02100002\nmnt_id:\t24\nino:\t1063\n"
        "drm-driver:\ti915\ndrm-pdev:\t0000:00:02.0\ndrm-client-id:\t7\n"
        "drm-engine-render:\t9288864723 ns\ndrm-engine-copy:\t2035071108 ns\n"
        "drm-engine-video:\t0 ns\ndrm-engine-capacity-video:\t2\n"
        "drm-memory-vram:\t2048 KiB\ndrm-memory-gtt:\t3 MiB\ndrm-cycles-render:\t99\n";
    const auto client = parse_drm_fdinfo(render_client);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->pdev, "0000:00:02.0");
    EXPECT_EQ(client->client_id, 7u);
    EXPECT_EQ(client->engine_ns, (std::map<std::string, uint64_t>{
                                     {"copy", 2035071108}, {"render", 9288864723}, {"video", 0}}));
    EXPECT_EQ(client->vram_bytes, 2048u * 1024);
    EXPECT_EQ(client->gtt_bytes, 3u * 1024 * 1024);

    struct Case {
        const char* text;
        bool client;
        uint64_t vram;
    };
    const Case cases[] = {
        {"pos:\t0\nflags:\t02\n", false, 0},                                  // not a DRM file
        {"drm-pdev:\t0000:01:00.0\n", false, 0},                              // no client id
        {"drm-client-id:\t3\n", false, 0},                                    // no card
        {"drm-pdev: 0000:01:00.0\ndrm-client-id: 3\ndrm-memory-vram: 512\n", true, 512},  // bytes
        {"drm-pdev:\tx\ndrm-client-id:\t3\ndrm-memory-vram:\t5 TiB\n", true, 0},          // unknown unit
        {"drm-pdev:\tx\ndrm-client-id:\tthree\n", false, 0},
        {"drm-pdev:\tx\ndrm-client-id:\t3\ndrm-engine-:\t5 ns\ndrm-engine-gfx:\tlots", true, 0},
    };
    for (const Case& c : cases) {
        const auto parsed = parse_drm_fdinfo(c.text);
        EXPECT_EQ(parsed.has_value(), c.client) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->vram_bytes, c.vram) << c.text;
            EXPECT_TRUE(parsed->engine_ns.empty()) << c.text;
        }
    }
}

TEST(GpuRecords, RealCallsOnAnAdapterThatIsNotThere) {
    // The calls are safe where the graphics statistics are missing, and an adapter that does not
    // exist gives nothing usable. (Wine's statistics query and adapter opening succeed for any
    // adapter and leave the record zero: no engines, no running time.)
    const GpuLuid nowhere{0xFFFFFF00, 0x7FFFFFFF};
    const auto statistics = query_gpu_adapter_statistics(nowhere);
    EXPECT_EQ(statistics ? statistics->node_count : 0u, 0u);
    EXPECT_EQ(query_gpu_segment_aperture(nowhere, 0).value_or(0), 0u);
    EXPECT_EQ(read_gpu_adapter_info(nowhere, 2).adapter_name.value_or(""), "");

    const GpuProcessOpen own = open_process_for_gpu(current_process_id(), own_start_time());
    ASSERT_TRUE(own.process) << own.error;
    EXPECT_EQ(query_gpu_process_node_time(*own.process, nowhere, 0).value_or(0), 0);
    EXPECT_EQ(query_gpu_process_segment_bytes(*own.process, nowhere, 0).value_or(0), 0u);

    // A start time that is not this process's: the pid has passed to another process.
    EXPECT_FALSE(open_process_for_gpu(current_process_id(), own_start_time() + 1).process);
}
