#include "platform/win32/win32_shell_link.h"

#include <windows.h>
// After <windows.h>, which they build on.
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include "platform/win32/win32_util.h"

namespace qv {

namespace {

class Win32ShellLink : public ShellLink {
 public:
  Win32ShellLink(std::unique_ptr<ComApartment> com, ComPtr<IShellLinkW> link)
      : com_(std::move(com)), link_(std::move(link)) {}

  void SetPath(const std::string& path) override {
    link_->SetPath(Widen(path).c_str());
  }
  void SetArguments(const std::string& arguments) override {
    link_->SetArguments(Widen(arguments).c_str());
  }
  void SetWorkingDirectory(const std::string& folder) override {
    link_->SetWorkingDirectory(Widen(folder).c_str());
  }
  void SetDescription(const std::string& text) override {
    link_->SetDescription(Widen(text).c_str());
  }
  void SetShowCmd(int show) override { link_->SetShowCmd(show); }
  void SetHotkey(int key) override { link_->SetHotkey(static_cast<WORD>(key)); }
  void SetIconLocation(const std::string& path, int index) override {
    link_->SetIconLocation(Widen(path).c_str(), index);
  }

  // The link file's name goes through a buffer of MAX_PATH characters; a
  // longer name is not saved rather than cut.
  bool Save(const std::string& link_path) override {
    const std::wstring name = Widen(link_path);
    wchar_t buffer[MAX_PATH] = {};
    if (name.size() >= MAX_PATH) return false;
    name.copy(buffer, name.size());
    ComPtr<IPersistFile> file;
    if (FAILED(link_->QueryInterface(IID_IPersistFile, file.Out()))) {
      return false;
    }
    return SUCCEEDED(file->Save(buffer, TRUE));
  }

 private:
  // Released in reverse order: the link object, then COM on this thread,
  // which lasts as long as the link.
  std::unique_ptr<ComApartment> com_;
  ComPtr<IShellLinkW> link_;
};

}  // namespace

std::unique_ptr<ShellLink> Win32ShellLinks::Create() {
  auto com = std::make_unique<ComApartment>();
  if (!com->ok()) return nullptr;
  ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IShellLinkW, link.Out()))) {
    return nullptr;
  }
  return std::make_unique<Win32ShellLink>(std::move(com), std::move(link));
}

}  // namespace qv
