# Sourced by the scripts that run Windows programs outside CTest, so that
# they run Wine exactly as the tests do: a throwaway folder with its own
# prefix and virtual display made by wine-setup.sh, the environment of
# wine-env.sh (no address-space randomisation among it), and wine-cleanup.sh
# plus the removal of the folder when the script ends.
#
# Set before sourcing: qv_root, the source tree; qv_session, a short name for
# the folder. Afterwards: $QV_WINE_ROOT is the folder, which the script may
# fill, and `qv_wine PROGRAM ARGS...` runs a Windows program. A script that
# must clean up more defines qv_session_end and it is called first.
: "${qv_root:?qv_root must name the source tree}"
QV_WINE_ROOT=$(mktemp -d -t "${qv_session:-qv-wine}.XXXXXX")
export QV_WINE_ROOT
qv_wine_end() {
  if command -v qv_session_end >/dev/null 2>&1; then qv_session_end || true; fi
  sh "$qv_root/tests/win/wine-cleanup.sh" >/dev/null 2>&1 || true
  rm -rf "$QV_WINE_ROOT"
}
trap qv_wine_end EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
if ! sh "$qv_root/tests/win/wine-setup.sh" >"$QV_WINE_ROOT.setup.log" 2>&1; then
  cat "$QV_WINE_ROOT.setup.log" >&2
  rm -f "$QV_WINE_ROOT.setup.log"
  exit 1
fi
rm -f "$QV_WINE_ROOT.setup.log"
. "$qv_root/tests/win/wine-env.sh"
qv_wine() { $QV_NO_ASLR "$QV_WINE" "$@"; }
