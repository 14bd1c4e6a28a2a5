; The Windows installer: a per-user installation of the desktop program, so that neither the
; installation nor the program's self-update needs an administrator, and the program's
; settings file can live in its working directory (the install folder).
;
;   makensis -INPUTCHARSET UTF8 -DTITLE=<edition title> -DVERSION=<version>
;            -DFILES=<files.nsh> -DICON=<program.ico> -DOUTFILE=<setup.exe> installer.nsi
;
; FILES defines the macros INSTALL_PROGRAM_FILES and REMOVE_PROGRAM_FILES: the program and
; the DLLs it needs, which the build gathers (dist/windows/CMakeLists.txt).
Unicode true
; 64-bit, as the program is.
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh

!ifndef TITLE | VERSION | FILES | ICON | OUTFILE
  !error "TITLE, VERSION, FILES, ICON and OUTFILE are defined by the build"
!endif
!include "${FILES}"

; The uninstall entry, named by the title: the updater finds it there and sets its version.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${TITLE}"
!define PROGRAM "${TITLE}.exe"
!define UNINSTALLER "卸载.exe"

Name "${TITLE}"
OutFile "${OUTFILE}"
BrandingText "${TITLE} ${VERSION}"
InstallDir "$LOCALAPPDATA\Programs\${TITLE}"
; Installing again goes where the installation before went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "SimpChinese"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; The program reads and writes its settings file in its working directory.
Function StartProgram
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\${PROGRAM}"'
FunctionEnd

; Installing over an older version replaces the program and its DLLs; the settings file
; (配置.ini) is the player's and never written here.
Section "程序文件" SectionProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro INSTALL_PROGRAM_FILES
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ; A shortcut's working directory is the output folder at its making.
  CreateShortCut "$SMPROGRAMS\${TITLE}.lnk" "$INSTDIR\${PROGRAM}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${TITLE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "sscplan"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "桌面快捷方式" SectionDesktop
  SetOutPath "$INSTDIR"
  CreateShortCut "$DESKTOP\${TITLE}.lnk" "$INSTDIR\${PROGRAM}"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionProgram} \
    "程序及其所需的文件，以及开始菜单中的快捷方式。"
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionDesktop} \
    "在桌面上放一个启动程序的快捷方式。"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Everything the installer, the program and its updater put into the install folder, the
; shortcuts and the uninstall entry. The uninstaller itself and the folder go last, so
; that a folder holding nothing else is the sign that the rest is done.
Section "un.程序文件" SectionRemoveProgram
  SectionIn RO
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Delete "$SMPROGRAMS\${TITLE}.lnk"
  Delete "$DESKTOP\${TITLE}.lnk"
  !insertmacro REMOVE_PROGRAM_FILES
  Delete "$INSTDIR\更新器.exe"
  ; Leftovers of atomic writes cut short: the program file's (by the updater) and the
  ; settings file's (by the program), both named <file>.tmp-<process>-<count>.
  Delete "$INSTDIR\*.tmp-*"
SectionEnd

Section /o "un.同时删除设置文件" SectionRemoveSettings
  Delete "$INSTDIR\配置.ini"
SectionEnd

Section "-un.Folder"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionRemoveProgram} \
    "程序、快捷方式和卸载信息。"
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionRemoveSettings} \
    "删除设置文件“配置.ini”；不勾选则保留，重新安装后仍可使用。"
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END
