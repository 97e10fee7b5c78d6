// The folder and file dialogs of the window port and the menu pictures.
#include <windows.h>
// After <windows.h>, which they build on.
#include <commdlg.h>
#include <shlobj.h>

#include <cstdint>
#include <vector>

#include "platform/win32/win32_gui.h"
#include "platform/win32/win32_util.h"

namespace qv {

namespace {

int CALLBACK SelectStartFolder(HWND dialog, UINT msg, LPARAM, LPARAM folder) {
  if (msg == BFFM_INITIALIZED && folder != 0) {
    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, folder);
  }
  return 0;
}

}  // namespace

std::string Win32Gui::BrowseFolder(const std::string& text,
                                   const std::string& start_folder) {
  // The shell's folder tree needs COM for the length of the dialog.
  ComApartment com;
  const std::wstring title = Widen(text);
  std::wstring folder = Widen(start_folder);
  // "C:" alone names the current folder of drive C, not its root.
  if (!folder.empty() && folder.back() == L':') folder.push_back(L'\\');
  BROWSEINFOW info{};
  info.hwndOwner = main_;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = SelectStartFolder;
  info.lParam = folder.empty() ? 0 : reinterpret_cast<LPARAM>(folder.c_str());
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (chosen == nullptr) return "";
  wchar_t path[MAX_PATH] = {};
  const BOOL named = SHGetPathFromIDListW(chosen, path);
  CoTaskMemFree(chosen);
  if (!named || path[0] == L'\0') return "";
  std::string result = Narrow(path);
  if (result.back() != '\\') result.push_back('\\');
  return result;
}

std::string Win32Gui::OpenFileDialog(const std::string& title,
                                     const std::string& start_folder,
                                     const std::string& filter_name,
                                     const std::string& pattern) {
  const std::wstring wide_title = Widen(title);
  const std::wstring folder = Widen(start_folder);
  // One filter: its name and its pattern, each ended by a null character.
  std::wstring filter = Widen(filter_name);
  filter.push_back(L'\0');
  filter += Widen(pattern);
  filter.push_back(L'\0');
  std::vector<wchar_t> file(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = main_;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = wide_title.c_str();
  // Without OFN_NOCHANGEDIR the dialog moves the process's current folder,
  // against which every file of the program is found.
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                 OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&dialog)) return "";
  return Narrow(file.data());
}

namespace {

// A square picture of 32-bit pixels in rows from the top down.
BITMAPINFO SquareTopDownInfo(int size) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// The pixels of a bitmap as 32-bit top-down rows.
bool ReadPixels(HBITMAP bitmap, int size, std::vector<uint32_t>* pixels) {
  BITMAPINFO info = SquareTopDownInfo(size);
  pixels->assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
  const ScopedDC screen(nullptr);
  const int rows = GetDIBits(screen.get(), bitmap, 0, static_cast<UINT>(size),
                             pixels->data(), &info, DIB_RGB_COLORS);
  return rows == size;
}

// Menus draw item bitmaps with their alpha channel, premultiplied. An icon
// without alpha takes its transparency from its mask.
void PremultiplyAlpha(const std::vector<uint32_t>& mask,
                      std::vector<uint32_t>* pixels) {
  bool has_alpha = false;
  for (uint32_t p : *pixels) has_alpha = has_alpha || (p >> 24) != 0;
  for (size_t i = 0; i < pixels->size(); ++i) {
    uint32_t& p = (*pixels)[i];
    uint32_t alpha = p >> 24;
    if (!has_alpha) alpha = (mask[i] & 0xFFFFFFu) != 0 ? 0 : 255;
    auto channel = [&](int shift) {
      return (((p >> shift) & 0xFFu) * alpha / 255u) << shift;
    };
    p = (alpha << 24) | channel(16) | channel(8) | channel(0);
  }
}

UniqueBitmap MakeBitmap(const std::vector<uint32_t>& pixels, int size) {
  const BITMAPINFO info = SquareTopDownInfo(size);
  void* bits = nullptr;
  UniqueBitmap bitmap(
      CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap.valid() || bits == nullptr) return bitmap;
  CopyMemory(bits, pixels.data(), pixels.size() * sizeof(uint32_t));
  return bitmap;
}

}  // namespace

UniqueBitmap MenuBitmapFromIcon(HINSTANCE instance, int id, int size) {
  const UniqueIcon icon(static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0)));
  if (!icon.valid()) return {};
  ICONINFO parts{};
  if (!GetIconInfo(icon.get(), &parts)) return {};
  // The icon's two bitmaps are copies the caller owns.
  const UniqueBitmap colour(parts.hbmColor);
  const UniqueBitmap mask_bits(parts.hbmMask);
  std::vector<uint32_t> pixels;
  std::vector<uint32_t> mask;
  if (!colour.valid() || !ReadPixels(colour.get(), size, &pixels) ||
      !ReadPixels(mask_bits.get(), size, &mask)) {
    return {};
  }
  PremultiplyAlpha(mask, &pixels);
  return MakeBitmap(pixels, size);
}

}  // namespace qv
