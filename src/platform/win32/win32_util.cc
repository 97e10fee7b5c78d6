#include "platform/win32/win32_util.h"

// After <windows.h>, which it builds on.
#include <objbase.h>

#include <iterator>

namespace qv {

std::wstring ToWide(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int n =
      MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), size, out.data(), n);
  return out;
}

std::string FromWide(UINT code_page, std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(code_page, 0, wide.data(), size, nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), size, out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::string Win32ErrorText(DWORD code) {
  wchar_t text[1024];
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      0, text, static_cast<DWORD>(std::size(text)), nullptr);
  std::wstring_view words(text, n);
  // The system's texts end in a line break, some after a blank.
  words = words.substr(0, words.find_last_not_of(L" \t\r\n") + 1);
  if (words.empty()) return "error " + std::to_string(code);
  return Narrow(words);
}

ComApartment::ComApartment()
    : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED |
                                          COINIT_DISABLE_OLE1DDE)) {}

ComApartment::~ComApartment() {
  if (ok()) CoUninitialize();
}

std::wstring LongPath(std::wstring_view path) {
  if (path.empty()) return {};
  std::wstring given(path);
  // Already in a form no normalisation touches.
  if (given.rfind(L"\\\\?\\", 0) == 0 || given.rfind(L"\\\\.\\", 0) == 0) {
    return given;
  }
  // The prefix switches off the normalisation of the file functions, so the
  // path is made whole here first, with no length limit.
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(given.c_str(),
                                     static_cast<DWORD>(full.size()),
                                     full.data(), nullptr);
    if (n == 0) return given;
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);  // n counts the terminating null here
  }
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
    return L"\\\\?\\" + full;
  }
  if (full.size() > 2 && full[0] == L'\\' && full[1] == L'\\') {
    return L"\\\\?\\UNC" + full.substr(1);
  }
  return given;
}

}  // namespace qv
