// Windows' own count walked over fake Windows Runtime objects: Wine has no NetworkInformation,
// so the profiles, their operations and their answers are the test's own.
#include "sys/network_usage.h"
#include "sys/network_usage_abi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using CreateString = HRESULT(WINAPI*)(const wchar_t*, UINT32, void**);

// The fakes live as long as the test; Release never frees them.
template <class Base>
struct Fake : Base {
    std::atomic<ULONG> refs{1};
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        *out = nullptr;
        if (IsEqualGUID(riid, IID_IUnknown)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(int*) override { return E_NOTIMPL; }
};

struct FakeVector : Fake<ObjectVectorView> {
    std::vector<IUnknown*> items;
    HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, IUnknown** item) override {
        if (index >= items.size()) return E_INVALIDARG;
        *item = items[index];
        (*item)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) override {
        *size = static_cast<UINT32>(items.size());
        return S_OK;
    }
};

struct FakeUsage : Fake<AttributedUsage> {
    std::wstring id;
    UINT64 sent = 0;
    UINT64 received = 0;
    FakeUsage(std::wstring i, UINT64 r, UINT64 s) : id(std::move(i)), sent(s), received(r) {}
    HRESULT STDMETHODCALLTYPE get_BytesSent(UINT64* bytes) override {
        *bytes = sent;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BytesReceived(UINT64* bytes) override {
        *bytes = received;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AttributionId(void** text) override {
        static const auto create = find_function<CreateString>(L"combase.dll", "WindowsCreateString");
        return create ? create(id.c_str(), static_cast<UINT32>(id.size()), text) : E_NOTIMPL;
    }
};

enum class Answer { AtOnce, Later, Never, NoHandler };

struct FakeOperation;

struct FakeInfo : Fake<AsyncInfo> {
    FakeOperation* operation = nullptr;
    std::atomic<bool> cancelled{false};
    INT32 status = status_started;
    HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) override {
        *id = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Status(INT32* s) override {
        *s = status;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* code) override {
        *code = S_OK;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Cancel() override {
        cancelled = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
};

struct FakeOperation : Fake<UsageOperation> {
    Answer answer = Answer::AtOnce;
    FakeInfo info;
    FakeVector results;
    std::thread finisher;
    bool handler_has_its_id = false;
    ~FakeOperation() {
        if (finisher.joinable()) finisher.join();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualGUID(riid, async_info)) {
            *out = static_cast<AsyncInfo*>(&info);
            info.AddRef();
            return S_OK;
        }
        return Fake<UsageOperation>::QueryInterface(riid, out);
    }
    HRESULT STDMETHODCALLTYPE put_Completed(UsageHandler* handler) override {
        if (answer == Answer::NoHandler) return E_FAIL;
        void* same = nullptr;
        handler_has_its_id = SUCCEEDED(handler->QueryInterface(to_guid(attributed_usage_handler_id), &same));
        if (same) handler->Release();
        if (answer == Answer::Never) return S_OK;
        handler->AddRef();  // Windows keeps the handler until it has called it
        finisher = std::thread([this, handler] {
            handler->Invoke(this, 1);
            handler->Release();
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Completed(UsageHandler**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetResults(ObjectVectorView** out) override {
        *out = &results;
        results.AddRef();
        return S_OK;
    }
};

struct FakeProfile : Fake<ConnectionProfile3> {
    FakeOperation operation;
    bool has_third = true;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (has_third && IsEqualGUID(riid, connection_profile3)) {
            *out = static_cast<ConnectionProfile3*>(this);
            AddRef();
            return S_OK;
        }
        return Fake<ConnectionProfile3>::QueryInterface(riid, out);
    }
    HRESULT STDMETHODCALLTYPE GetAttributedNetworkUsageAsync(RuntimeDateTime, RuntimeDateTime, UsageStates,
                                                             UsageOperation** out) override {
        *out = &operation;
        operation.AddRef();
        return S_OK;
    }
};

struct FakeStatics : Fake<NetworkInformation> {
    FakeVector profiles;
    HRESULT STDMETHODCALLTYPE GetConnectionProfiles(ObjectVectorView** out) override {
        *out = &profiles;
        profiles.AddRef();
        return S_OK;
    }
};

// A profile that answers as told, with these entries.
std::unique_ptr<FakeProfile> profile(Answer answer, std::vector<FakeUsage*> entries) {
    auto p = std::make_unique<FakeProfile>();
    p->operation.answer = answer;
    p->operation.info.status = answer == Answer::AtOnce ? 1 : status_started;
    for (FakeUsage* e : entries) p->operation.results.items.push_back(e);
    return p;
}

TEST(NetworkUsageWalk, ProfilesMergedAndLateOnesCancelled) {
    FakeUsage app(L"App", 10, 20), app_lower(L"app", 5, 0), other(L"Other", 1, 1), lost(L"Lost", 9, 9);
    auto at_once = profile(Answer::AtOnce, {&app, &app_lower});
    auto later = profile(Answer::Later, {&other});
    auto never = profile(Answer::Never, {&lost});
    auto no_handler = profile(Answer::NoHandler, {&lost});
    auto no_third = profile(Answer::AtOnce, {&lost});
    no_third->has_third = false;
    FakeStatics statics;
    statics.profiles.items = {at_once.get(), never.get(), later.get(), no_handler.get(), no_third.get()};

    const auto usage = network_usage_from(static_cast<NetworkInformation*>(&statics), 0, 1, 200);
    ASSERT_TRUE(usage) << usage.error().message;
    EXPECT_EQ(*usage, (std::vector<AppNetUsage>{{"App", 15, 20}, {"Other", 1, 1}}));
    EXPECT_TRUE(later->operation.handler_has_its_id);
    EXPECT_TRUE(never->operation.info.cancelled);
    EXPECT_FALSE(later->operation.info.cancelled);
    EXPECT_FALSE(no_handler->operation.info.cancelled);
}

TEST(NetworkUsageWalk, NoAnsweringProfileIsNoCount) {
    FakeUsage lost(L"Lost", 9, 9);
    auto never = profile(Answer::Never, {&lost});
    FakeStatics statics;
    for (const bool with_profile : {false, true}) {
        statics.profiles.items.clear();
        if (with_profile) statics.profiles.items.push_back(never.get());
        const auto usage = network_usage_from(static_cast<NetworkInformation*>(&statics), 0, 1, 50);
        ASSERT_FALSE(usage);
        EXPECT_EQ(usage.error().message, "Windows did not give its count.");
    }

    // A profile that answered with nothing still counts as an answer.
    auto empty = profile(Answer::AtOnce, {});
    statics.profiles.items = {empty.get()};
    const auto usage = network_usage_from(static_cast<NetworkInformation*>(&statics), 0, 1, 50);
    ASSERT_TRUE(usage);
    EXPECT_TRUE(usage->empty());
}

}  // namespace
