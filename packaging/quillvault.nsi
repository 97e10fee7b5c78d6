; Quillvault's setup for one Windows user, without administrator rights.
; The CMake target "installer" builds it with makensis and hands in the
; version and the files of the build:
;   QV_VERSION    major.minor.patch of project() in CMakeLists.txt
;   QV_PUBLISHER  the vendor the zip names too
;   QV_PROGRAM    quillvault.exe
;   QV_LANG_DIR   the folder of the four language files
;   QV_LICENSE    7-Zip's License.txt, installed as 7-Zip-License.txt
;   QV_README     ReadMe.txt as the zip has it
;   QV_ICON       the program's icon, for the setup and the uninstaller
;   QV_ARCHIVER_KB  the size of the 7-Zip files the program writes beside
;                 itself
;   QV_OUTFILE    where the setup goes
;
; The program keeps its settings, log and archiver in the folder it is
; started in, so the setup puts it in a folder of the user's own and starts
; it there. An upgrade writes the program's files over the old ones and
; leaves everything the program made alone; the program itself then brings
; its 7-Zip up to date ("/deploy"), and the uninstaller has it remove its
; scheduled task ("/removetask"), so that both use the program's own names.

Unicode true
; The program is 64-bit only; a 64-bit setup cannot start where it could
; not run.
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define QV_UNINSTALL_KEY \
  "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillvault"
!define QV_EXE "quillvault.exe"
!define QV_UNINSTALLER "Uninstall.exe"
!define QV_LINK "Quillvault.lnk"

Name "Quillvault"
OutFile "${QV_OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quillvault"
; An upgrade goes where the earlier version is, also when the user chose
; another folder then.
InstallDirRegKey HKCU "${QV_UNINSTALL_KEY}" "InstallLocation"
BrandingText "Quillvault ${QV_VERSION}"

VIProductVersion "${QV_VERSION}.0"
VIFileVersion "${QV_VERSION}.0"

!define MUI_ICON "${QV_ICON}"
!define MUI_UNICON "${QV_ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFolderOnUpgrade
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The languages of the program. Setup and uninstaller take the one of the
; Windows display language, English for any other.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "Dutch"
!insertmacro MUI_LANGUAGE "Russian"

VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Quillvault"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Quillvault Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${QV_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${QV_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${QV_PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" \
  "Copyright (C) 2026 ${QV_PUBLISHER}"

; The texts of our own; the pages' texts come with NSIS.
LangString QV_DESKTOP ${LANG_ENGLISH} "Desktop shortcut"
LangString QV_DESKTOP ${LANG_GERMAN} "Verknüpfung auf dem Desktop"
LangString QV_DESKTOP ${LANG_DUTCH} "Snelkoppeling op het bureaublad"
LangString QV_DESKTOP ${LANG_RUSSIAN} "Ярлык на рабочем столе"

LangString QV_RUNNING ${LANG_ENGLISH} \
  "Quillvault is running: its window, its icon in the notification area or a backup. Close it and click Retry."
LangString QV_RUNNING ${LANG_GERMAN} \
  "Quillvault läuft: sein Fenster, sein Symbol im Infobereich oder eine Sicherung. Schließen Sie es und klicken Sie auf „Wiederholen“."
LangString QV_RUNNING ${LANG_DUTCH} \
  "Quillvault is actief: het venster, het pictogram in het systeemvak of een back-up. Sluit het en klik op Opnieuw."
LangString QV_RUNNING ${LANG_RUSSIAN} \
  "Quillvault работает: его окно, значок в области уведомлений или резервное копирование. Закройте его и нажмите «Повтор»."

LangString QV_DEPLOY_FAILED ${LANG_ENGLISH} \
  "The 7-Zip files beside Quillvault (7z.exe, 7z.dll) could not be brought up to date; a backup may be using them. Quillvault goes on with the ones it has. Run this setup again once the backup has ended."
LangString QV_DEPLOY_FAILED ${LANG_GERMAN} \
  "Die 7-Zip-Dateien neben Quillvault (7z.exe, 7z.dll) konnten nicht auf den neuen Stand gebracht werden; vielleicht verwendet eine Sicherung sie gerade. Quillvault arbeitet mit den vorhandenen weiter. Führen Sie dieses Setup nach dem Ende der Sicherung noch einmal aus."
LangString QV_DEPLOY_FAILED ${LANG_DUTCH} \
  "De 7-Zip-bestanden naast Quillvault (7z.exe, 7z.dll) konden niet worden bijgewerkt; misschien gebruikt een back-up ze. Quillvault werkt met de huidige verder. Voer deze installatie opnieuw uit als de back-up klaar is."
LangString QV_DEPLOY_FAILED ${LANG_RUSSIAN} \
  "Не удалось обновить файлы 7-Zip рядом с Quillvault (7z.exe, 7z.dll); возможно, их использует резервное копирование. Quillvault продолжит работать с имеющимися. Запустите эту установку снова после окончания резервного копирования."

LangString QV_TASK_FAILED ${LANG_ENGLISH} \
  "Quillvault's scheduled backup task could not be removed. Please delete it in the Task Scheduler; otherwise it keeps trying to start the removed program."
LangString QV_TASK_FAILED ${LANG_GERMAN} \
  "Die geplante Sicherungsaufgabe von Quillvault konnte nicht entfernt werden. Bitte löschen Sie sie in der Aufgabenplanung; sonst versucht sie weiter, das entfernte Programm zu starten."
LangString QV_TASK_FAILED ${LANG_DUTCH} \
  "De geplande back-uptaak van Quillvault kon niet worden verwijderd. Verwijder deze in Taakplanner; anders blijft hij proberen het verwijderde programma te starten."
LangString QV_TASK_FAILED ${LANG_RUSSIAN} \
  "Не удалось удалить запланированную задачу резервного копирования Quillvault. Удалите её в Планировщике заданий, иначе она будет пытаться запускать удалённую программу."

LangString QV_KEEP ${LANG_ENGLISH} \
  "Keep Quillvault's settings and log (quillvault.prefs, Backup.log) in $INSTDIR for a later installation?$\r$\n$\r$\nYour backups are not deleted either way."
LangString QV_KEEP ${LANG_GERMAN} \
  "Die Einstellungen und das Protokoll von Quillvault (quillvault.prefs, Backup.log) in $INSTDIR für eine spätere Installation behalten?$\r$\n$\r$\nIhre Sicherungen werden in keinem Fall gelöscht."
LangString QV_KEEP ${LANG_DUTCH} \
  "De instellingen en het logboek van Quillvault (quillvault.prefs, Backup.log) in $INSTDIR bewaren voor een latere installatie?$\r$\n$\r$\nUw back-ups worden in geen geval verwijderd."
LangString QV_KEEP ${LANG_RUSSIAN} \
  "Сохранить настройки и журнал Quillvault (quillvault.prefs, Backup.log) в $INSTDIR для последующей установки?$\r$\n$\r$\nВаши резервные копии не удаляются ни в каком случае."

; A running quillvault.exe (the window, the tray, a scheduled backup) cannot
; be opened for writing; files written or deleted meanwhile would leave
; half of one version beside half of the other. A silent run gives up.
!macro QV_WAIT_UNTIL_CLOSED
  ${Do}
    ${IfNot} ${FileExists} "$INSTDIR\${QV_EXE}"
      ${Break}
    ${EndIf}
    ClearErrors
    FileOpen $0 "$INSTDIR\${QV_EXE}" a
    ${IfNot} ${Errors}
      FileClose $0
      ${Break}
    ${EndIf}
    ${If} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(QV_RUNNING)" /SD IDCANCEL IDCANCEL`
      Abort
    ${EndIf}
  ${Loop}
!macroend

Function SkipFolderOnUpgrade
  ReadRegStr $0 HKCU "${QV_UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\${QV_EXE}"
    Abort
  ${EndIf}
FunctionEnd

; The program works in the folder it is started in.
Function StartProgram
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\${QV_EXE}"'
FunctionEnd

Section "Quillvault" SectionProgram
  SectionIn RO
  AddSize ${QV_ARCHIVER_KB}
  !insertmacro QV_WAIT_UNTIL_CLOSED
  ; quillvault.prefs, Backup.log, Backup.history and the task are the
  ; user's: an upgrade writes none of them.
  SetOutPath "$INSTDIR"
  File "${QV_PROGRAM}"
  File "/oname=7-Zip-License.txt" "${QV_LICENSE}"
  File "${QV_README}"
  SetOutPath "$INSTDIR\Lang"
  File "${QV_LANG_DIR}\dutch.lng"
  File "${QV_LANG_DIR}\english.lng"
  File "${QV_LANG_DIR}\german.lng"
  File "${QV_LANG_DIR}\russian.lng"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${QV_UNINSTALLER}"

  ; The new program writes the 7-Zip it carries where the one in the folder
  ; is missing or differs, and leaves an identical one alone.
  ClearErrors
  ExecWait '"$INSTDIR\${QV_EXE}" /deploy' $1
  ${If} ${Errors}
  ${OrIf} $1 != 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(QV_DEPLOY_FAILED)" /SD IDOK
  ${EndIf}

  ; $OUTDIR is the shortcut's working folder: the program's own.
  CreateShortcut "$SMPROGRAMS\${QV_LINK}" "$INSTDIR\${QV_EXE}" "" \
    "$INSTDIR\${QV_EXE}" 0

  WriteRegStr HKCU "${QV_UNINSTALL_KEY}" "DisplayName" "Quillvault"
  WriteRegStr HKCU "${QV_UNINSTALL_KEY}" "DisplayVersion" "${QV_VERSION}"
  WriteRegStr HKCU "${QV_UNINSTALL_KEY}" "Publisher" "${QV_PUBLISHER}"
  WriteRegStr HKCU "${QV_UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${QV_EXE},0"
  WriteRegStr HKCU "${QV_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${QV_UNINSTALL_KEY}" "UninstallString" \
    '"$INSTDIR\${QV_UNINSTALLER}"'
  WriteRegStr HKCU "${QV_UNINSTALL_KEY}" "QuietUninstallString" \
    '"$INSTDIR\${QV_UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${QV_UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${QV_UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Unticked unless the user ticks it; an upgrade keeps one made earlier.
Section /o "$(QV_DESKTOP)" SectionDesktop
  SetOutPath "$INSTDIR"
  CreateShortcut "$DESKTOP\${QV_LINK}" "$INSTDIR\${QV_EXE}" "" \
    "$INSTDIR\${QV_EXE}" 0
SectionEnd

; Last, so that the size includes the archiver the program wrote.
Section "-EstimatedSize"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${QV_UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  !insertmacro QV_WAIT_UNTIL_CLOSED
  ; First, while the program is still there: a task left behind would start
  ; a deleted program every night.
  SetOutPath "$INSTDIR"
  ClearErrors
  ExecWait '"$INSTDIR\${QV_EXE}" /removetask' $1
  ${If} ${Errors}
  ${OrIf} $1 != 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(QV_TASK_FAILED)" /SD IDOK
  ${EndIf}
  ; The folder must not be the current one when it is removed.
  SetOutPath "$TEMP"

  DeleteRegKey HKCU "${QV_UNINSTALL_KEY}"
  Delete "$SMPROGRAMS\${QV_LINK}"
  Delete "$DESKTOP\${QV_LINK}"

  ; Only the files the program and the setup made; the backup folder and
  ; its archives are elsewhere and never touched. The settings, the log and
  ; the history stay unless the user says otherwise.
  ${If} ${FileExists} "$INSTDIR\quillvault.prefs"
  ${OrIf} ${FileExists} "$INSTDIR\Backup.log"
  ${OrIf} ${FileExists} "$INSTDIR\Backup.history"
    ${If} ${Cmd} `MessageBox MB_YESNO|MB_ICONQUESTION "$(QV_KEEP)" /SD IDYES IDNO`
      Delete "$INSTDIR\quillvault.prefs"
      Delete "$INSTDIR\Backup.log"
      Delete "$INSTDIR\Backup.history"
    ${EndIf}
  ${EndIf}
  ; Leftovers of writes cut off half-way.
  Delete "$INSTDIR\quillvault.prefs.tmp"
  Delete "$INSTDIR\Backup.log.tmp"
  Delete "$INSTDIR\7z.exe.part"
  Delete "$INSTDIR\7z.dll.part"
  Delete "$INSTDIR\7z.exe"
  Delete "$INSTDIR\7z.dll"
  Delete "$INSTDIR\Lang\dutch.lng"
  Delete "$INSTDIR\Lang\english.lng"
  Delete "$INSTDIR\Lang\german.lng"
  Delete "$INSTDIR\Lang\russian.lng"
  ; A language file the user added keeps its folder.
  RMDir "$INSTDIR\Lang"
  Delete "$INSTDIR\7-Zip-License.txt"
  Delete "$INSTDIR\ReadMe.txt"
  Delete "$INSTDIR\${QV_EXE}"
  Delete "$INSTDIR\${QV_UNINSTALLER}"
  RMDir "$INSTDIR"
SectionEnd
