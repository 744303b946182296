; Corvane's Windows installer: a 64-bit NSIS installer that installs per machine into
; Program Files\Corvane, adds Start-menu and desktop shortcuts and an entry in Add/Remove
; Programs, and an uninstaller that removes exactly the files it installed. The seller's packages
; (Documents\Corvane) and settings (%APPDATA%\Corvane) are never touched: they are the seller's
; work, and a reinstall finds them again. /S installs and uninstalls silently.
;
; scripts/windows/package.sh stages the files and runs makensis with these defines:
;   VERSION      the CMake project's version ("3.21"); VERSION_QUAD the same as a.b.c.d
;   OUTFILE      the installer's path
;   STAGE        the staged program folder (icon: STAGE/corvane.ico)
;   FILES        an include file installing every staged file (File lines)
;   UNFILES      an include file removing them again (Delete lines)
;   UNDIRS       an include file removing the folders they made, deepest first (RMDir lines)
;   INSTALLED_KB the program folder's size, for Add/Remove Programs
;   WITH_WINDOW  defined when the window (corvane.exe and Qt) is in the stage; without it the
;                installer holds the command-line programs only and makes no window shortcuts

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Corvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane"
!define SETTINGS_KEY "Software\Corvane"
!define START_MENU "$SMPROGRAMS\Corvane"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Corvane"
InstallDirRegKey HKLM "${SETTINGS_KEY}" "InstallDir"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "LegalCopyright" "2026 Corvane maintainers"

!define MUI_ICON "${STAGE}/corvane.ico"
!define MUI_UNICON "${STAGE}/corvane.ico"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The installer speaks the system's language when it is one of these, else the first: Chinese.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

LangString StillThere ${LANG_SIMPCHINESE} "以下文件夹未能完全删除（程序可能仍在运行）："
LangString StillThere ${LANG_ENGLISH} "This folder could not be removed completely (is Corvane still running?):"
LangString KeptData ${LANG_SIMPCHINESE} "您的数据包（文档\Corvane）和设置（%APPDATA%\Corvane）已保留。"
LangString KeptData ${LANG_ENGLISH} "Your packages (Documents\Corvane) and settings (%APPDATA%\Corvane) are kept."
LangString NoUpgrade ${LANG_SIMPCHINESE} "已安装的 Corvane 未能卸载，安装已中止："
LangString NoUpgrade ${LANG_ENGLISH} "The installed Corvane could not be removed; setup stops:"

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Corvane" SecMain
  SectionIn RO

  ; A copy already installed is removed first with its own uninstaller (which knows its own
  ; files), so files a newer version no longer has are not left behind. It keeps the seller's
  ; data as always.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    DetailPrint "$0\uninstall.exe /S"
    ClearErrors
    ExecWait '"$0\uninstall.exe" /S _?=$0' $1
    ${If} ${Errors}
    ${OrIf} $1 != 0
      MessageBox MB_ICONSTOP "$(NoUpgrade) $0" /SD IDOK
      SetErrorLevel 2
      Abort
    ${EndIf}
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}

  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcuts start the programs in the program folder (the last SetOutPath).
  SetOutPath "$INSTDIR"
  CreateDirectory "${START_MENU}"
!ifdef WITH_WINDOW
  ; The window's shortcuts show the icon corvane.exe carries.
  CreateShortcut "${START_MENU}\Corvane.lnk" "$INSTDIR\corvane.exe" "" "$INSTDIR\corvane.exe" 0
  CreateShortcut "${START_MENU}\Corvane 演示.lnk" "$INSTDIR\corvane.exe" "--demo" \
                 "$INSTDIR\corvane.exe" 0
  CreateShortcut "$DESKTOP\Corvane.lnk" "$INSTDIR\corvane.exe" "" "$INSTDIR\corvane.exe" 0
!endif
  CreateShortcut "${START_MENU}\卸载 Corvane.lnk" "$INSTDIR\uninstall.exe" "" \
                 "$INSTDIR\uninstall.exe" 0

  WriteRegStr HKLM "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\corvane.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${INSTALLED_KB}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  StrCpy $R0 0
  Delete "${START_MENU}\Corvane.lnk"
  Delete "${START_MENU}\Corvane 演示.lnk"
  Delete "${START_MENU}\卸载 Corvane.lnk"
  RMDir "${START_MENU}"
  Delete "$DESKTOP\Corvane.lnk"

  ; Only the files this installer put there, by name: a folder chosen by hand may hold others.
  ; Delete sets the error flag for a file that is there and cannot go (a program file still in
  ; use): the seller is told, a silent uninstall ends with exit code 2
  ; instead of reporting success, and the uninstaller and its entry stay for another try. The
  ; uninstaller itself may be running from the folder (an upgrade runs it in place), so it and
  ; the folder are removed after that check.
  ClearErrors
  !include "${UNFILES}"
  ${If} ${Errors}
    StrCpy $R0 1
  ${EndIf}
  ; A folder that still holds a file of the seller's stays, without an error.
  !include "${UNDIRS}"
  ${If} $R0 == 1
    DetailPrint "$(StillThere) $INSTDIR"
    MessageBox MB_ICONEXCLAMATION "$(StillThere)$\r$\n$INSTDIR" /SD IDOK
    SetErrorLevel 2
  ${Else}
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "${SETTINGS_KEY}"
  ${EndIf}
  DetailPrint "$(KeptData)"
SectionEnd
