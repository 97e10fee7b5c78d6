# Sourced by the Wine scripts: the Wine loader and the test run's prefix.
# QV_WINE_ROOT is the run's throwaway folder (prefix, display number, logs).
: "${QV_WINE_ROOT:?QV_WINE_ROOT must name the folder of this test run}"
export WINEPREFIX="$QV_WINE_ROOT/prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEARCH=win64
# No Mono or Gecko: nothing may be downloaded, and the program needs neither.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
if command -v wine >/dev/null 2>&1; then
  QV_WINE=wine
else
  QV_WINE=/usr/lib/wine/wine64
fi
# Wine is started without address-space randomisation, which every process
# it starts inherits. With randomisation a new process now and then cannot
# map Wine's shared user data at its fixed address ("failed to map the shared
# user data: c0000018") and its start fails with ERROR_INTERNAL_ERROR, about
# once in a few thousand starts. Where the kernel refuses the setting, Wine
# runs as it is. Use it as a command prefix: $QV_NO_ASLR "$QV_WINE" ...
if setarch "$(uname -m)" -R true 2>/dev/null; then
  QV_NO_ASLR="setarch $(uname -m) -R"
else
  QV_NO_ASLR=
fi
if [ -s "$QV_WINE_ROOT/display" ]; then
  export DISPLAY=":$(cat "$QV_WINE_ROOT/display")"
fi
