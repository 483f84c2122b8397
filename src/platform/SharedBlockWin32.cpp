#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/ObjectNames.h"
#include "platform/SharedBlock.h"
#include "platform/TextEncoding.h"
#include "platform/Win32Support.h"

namespace platform {

// A file-mapping object and its whole view. A view never shrinks under its holder (the section
// lives while it is mapped), so the bytes of the view are safe to touch for as long as it is.
class SharedMapping {
public:
    SharedMapping(HANDLE mapping, void* view, std::size_t size)
        : m_mapping(mapping), m_view(view), m_size(size) {}
    ~SharedMapping() {
        ::UnmapViewOfFile(m_view);
        ::CloseHandle(m_mapping);
    }
    SharedMapping(const SharedMapping&) = delete;
    SharedMapping& operator=(const SharedMapping&) = delete;

    void* data() const { return m_view; }
    std::size_t size() const { return m_size; }

private:
    HANDLE m_mapping;
    void* m_view;
    std::size_t m_size;
};

namespace {

std::nullptr_t Fail(std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
    return nullptr;
}

// The bytes the view reaches: its region as the memory manager has it, whole pages.
std::size_t ViewSize(const void* view) {
    MEMORY_BASIC_INFORMATION info{};
    if (::VirtualQuery(view, &info, sizeof info) != sizeof info) return 0;
    return info.RegionSize;
}

}  // namespace

SharedBlock::SharedBlock(std::unique_ptr<SharedMapping> mapping)
    : m_mapping(std::move(mapping)),
      m_data(static_cast<std::uint8_t*>(m_mapping->data())),
      m_size(m_mapping->size()) {}

SharedBlock::~SharedBlock() = default;

std::unique_ptr<SharedBlock> SharedBlock::Open(const std::string& boundaryName, std::string* why) {
    const std::string name = ObjectName(boundaryName);
    win32::Handle mapping(::OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
    if (!mapping) return Fail(why, win32::Failure("open " + name));
    // Another user's block is never read or written, whatever its security allows.
    if (!win32::OwnedByThisUser(mapping.get())) {
        return Fail(why, win32::Failure("owner of " + name, ERROR_ACCESS_DENIED));
    }
    void* view = ::MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (view == nullptr) return Fail(why, win32::Failure("map " + name));
    // The whole object is mapped; its size is the view's, so nothing past it is ever touched.
    const std::size_t size = ViewSize(view);
    if (size == 0) {
        ::UnmapViewOfFile(view);
        return Fail(why, win32::Failure("size of " + name));
    }
    return std::unique_ptr<SharedBlock>(
        new SharedBlock(std::make_unique<SharedMapping>(mapping.release(), view, size)));
}

std::unique_ptr<OwnedSharedBlock> OwnedSharedBlock::Create(const std::string& boundaryName,
                                                           std::size_t size, std::string* why) {
    const std::string name = ObjectName(boundaryName);
    if (size == 0) return Fail(why, win32::Failure("size of " + name, ERROR_INVALID_PARAMETER));
    const auto wide = static_cast<std::uint64_t>(size);
    win32::Handle mapping(::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                               static_cast<DWORD>(wide >> 32),
                                               static_cast<DWORD>(wide), name.c_str()));
    if (!mapping) return Fail(why, win32::Failure("create " + name));
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (existed && !win32::OwnedByThisUser(mapping.get())) {
        return Fail(why, win32::Failure("owner of " + name, ERROR_ACCESS_DENIED));
    }
    void* view = ::MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, size);
    if (view == nullptr) return Fail(why, win32::Failure("map " + name));
    // A block somebody still holds lives on under its name and is taken over, zero-filled.
    if (existed) std::memset(view, 0, size);
    return std::unique_ptr<OwnedSharedBlock>(
        new OwnedSharedBlock(std::make_unique<SharedMapping>(mapping.release(), view, size)));
}

// A kernel object goes with its last handle; there is no name to remove.
bool OwnedSharedBlock::Unlink() { return true; }

bool SharedBlock::IsCurrent() const { return true; }

std::size_t SharedBlock::UsableSize() const { return m_size; }

std::optional<std::string> SharedBlock::ReadText(std::size_t offset) const {
    if (offset >= UsableSize()) return std::nullopt;
    const char* begin = reinterpret_cast<const char*>(m_data + offset);
    const char* end = reinterpret_cast<const char*>(m_data + UsableSize());
    const std::string_view text(begin,
                                static_cast<std::size_t>(std::find(begin, end, '\0') - begin));
    std::string converted;
    return std::string(MachineTextToProcessText(text, converted));
}

bool SharedBlock::WriteText(std::size_t offset, std::string_view text) const {
    std::string converted;
    text = ProcessTextToMachineText(text, converted);
    if (UsableSize() < offset + text.size() + 1) return false;
    std::memcpy(m_data + offset, text.data(), text.size());
    m_data[offset + text.size()] = 0;
    return true;
}

}  // namespace platform
