// Helpers shared by the Win32 implementations: UTF-8/UTF-16 conversion at the
// boundary and the small owners of handles, COM, device contexts and GDI
// objects.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace qv {

/// Conversions between a code page (CP_UTF8, CP_ACP, ...) and UTF-16 with the
/// platform's standard rules; no special flags.
std::wstring ToWide(UINT code_page, std::string_view bytes);
std::string FromWide(UINT code_page, std::wstring_view wide);
inline std::wstring Widen(std::string_view utf8) {
  return ToWide(CP_UTF8, utf8);
}
inline std::string Narrow(std::wstring_view wide) {
  return FromWide(CP_UTF8, wide);
}

/// The form of `path` that the file functions accept past MAX_PATH: made
/// absolute against the current directory (which also turns '/' into '\'
/// and resolves "." and ".."), then "\\?\C:\..." or
/// "\\?\UNC\server\share\...". A path that already has a "\\?\" or
/// "\\.\" prefix, and one that has no drive or server after all, is
/// returned as it is; empty stays empty.
std::wstring LongPath(std::wstring_view path);
/// LongPath of a UTF-8 path.
inline std::wstring WidePath(std::string_view utf8) {
  return LongPath(Widen(utf8));
}

/// Whether a listed entry is a link (symbolic link, junction) that a walk
/// must not follow: a reparse point whose tag stands for another name.
/// Microsoft's other tags (cloud placeholders, deduplication, compression)
/// hold the entry's own data and are walked as usual. Wine lists its links
/// with a tag outside Microsoft's range, which counts as a link too.
inline bool IsLink(const WIN32_FIND_DATAW& data) {
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  const DWORD tag = data.dwReserved0;
  return IsReparseTagNameSurrogate(tag) || !IsReparseTagMicrosoft(tag);
}

/// The system's words for a Win32 error code in UTF-8, without the line
/// break they end in; "error N" when the system has none for it.
std::string Win32ErrorText(DWORD code);

/// Owns a handle that `Free` closes, once. Not copyable. Both failure
/// values, null and INVALID_HANDLE_VALUE, count as no handle.
template <auto Free>
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { Close(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.Detach()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.Detach();
    }
    return *this;
  }

  HANDLE get() const { return handle_; }
  bool valid() const {
    return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
  }
  void Close() {
    if (valid()) Free(handle_);
    handle_ = nullptr;
  }
  HANDLE Detach() {
    HANDLE h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  HANDLE handle_ = nullptr;
};

/// A kernel handle: a file, process, mutex, pipe, ...
using UniqueHandle = OwnedHandle<CloseHandle>;
/// A search of FindFirstFile(Ex)W, which FindClose ends, not CloseHandle.
using UniqueFind = OwnedHandle<FindClose>;

/// COM on the calling thread, in a single-threaded apartment, for as long as
/// it lives. The shell's dialogs, links and verbs need it. Not copyable.
class ComApartment {
 public:
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  /// False when COM could not be set up on this thread.
  bool ok() const { return SUCCEEDED(result_); }
  /// COM can be used: set up here, or already in the other apartment kind.
  bool usable() const { return ok() || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

/// Owns one reference to a COM interface; `Out` hands its slot to a
/// function that returns a new reference, releasing the old one first.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }

  T* operator->() const { return ptr_; }
  T* get() const { return ptr_; }
  void** Out() {
    Reset();
    return reinterpret_cast<void**>(&ptr_);
  }
  void Reset() {
    if (ptr_ != nullptr) ptr_->Release();
    ptr_ = nullptr;
  }

 private:
  T* ptr_ = nullptr;
};

/// The device context of a window (null: the screen), released once. An
/// object selected into it is taken out again before the release.
class ScopedDC {
 public:
  explicit ScopedDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  ~ScopedDC() {
    if (dc_ == nullptr) return;
    if (old_ != nullptr) SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  ScopedDC(const ScopedDC&) = delete;
  ScopedDC& operator=(const ScopedDC&) = delete;

  HDC get() const { return dc_; }
  void Select(HGDIOBJ object) {
    HGDIOBJ old = SelectObject(dc_, object);
    if (old_ == nullptr) old_ = old;
  }

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

/// Owns a GDI object or an icon and frees it once with `Free`. Not copyable.
template <typename T, auto Free>
class UniqueObject {
 public:
  UniqueObject() = default;
  explicit UniqueObject(T object) : object_(object) {}
  ~UniqueObject() { Reset(); }
  UniqueObject(const UniqueObject&) = delete;
  UniqueObject& operator=(const UniqueObject&) = delete;
  UniqueObject(UniqueObject&& other) noexcept : object_(other.Detach()) {}
  UniqueObject& operator=(UniqueObject&& other) noexcept {
    if (this != &other) Reset(other.Detach());
    return *this;
  }

  T get() const { return object_; }
  bool valid() const { return object_ != nullptr; }
  void Reset(T object = nullptr) {
    if (object_ != nullptr) Free(object_);
    object_ = object;
  }
  T Detach() {
    T object = object_;
    object_ = nullptr;
    return object;
  }

 private:
  T object_ = nullptr;
};

using UniqueFont = UniqueObject<HFONT, DeleteObject>;
using UniqueBitmap = UniqueObject<HBITMAP, DeleteObject>;
using UniqueIcon = UniqueObject<HICON, DestroyIcon>;

}  // namespace qv
