// A dialog template built in memory, for the small modal dialogs of the
// window port.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qv {

// A dialog template in memory: the header, then items aligned on DWORDs.
// The texts are set when the dialog starts, so the template holds none.
class DialogTemplate {
 public:
  DialogTemplate(short width, short height) {
    Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER |
          DS_SETFONT);
    Dword(0);
    count_at_ = words_.size();
    words_.push_back(0);
    Short(0);
    Short(0);
    Short(width);
    Short(height);
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the standard dialog class
    words_.push_back(0);  // no title yet
    words_.push_back(8);  // point size of the font
    for (const wchar_t c : std::wstring(L"MS Shell Dlg")) {
      words_.push_back(static_cast<WORD>(c));
    }
    words_.push_back(0);
  }

  void Item(WORD id, WORD item_class, DWORD style, short x, short y,
            short width, short height) {
    if (words_.size() % 2 != 0) words_.push_back(0);
    Dword(WS_CHILD | WS_VISIBLE | style);
    Dword(0);
    Short(x);
    Short(y);
    Short(width);
    Short(height);
    words_.push_back(id);
    words_.push_back(0xFFFF);
    words_.push_back(item_class);
    words_.push_back(0);  // no text yet
    words_.push_back(0);  // no creation data
    ++words_[count_at_];
  }

  const DLGTEMPLATE* get() const {
    return reinterpret_cast<const DLGTEMPLATE*>(words_.data());
  }

 private:
  void Dword(DWORD value) {
    words_.push_back(LOWORD(value));
    words_.push_back(HIWORD(value));
  }
  void Short(short value) { words_.push_back(static_cast<WORD>(value)); }

  // A vector of WORDs starts DWORD-aligned, as the template must.
  std::vector<WORD> words_;
  size_t count_at_ = 0;
};

}  // namespace qv
