; The Windows installer of Dravelo. makensis gets from CMake:
;   VERSION (the project() version of CMakeLists.txt, YYYY.MM.DD), VI_VERSION (its four
;   numbers, YYYY.M.D.0), STAGE (the staging folder), FILES_NSH (the file lists made with the
;   staging folder), ICON, OUTFILE.
Unicode true
; The default 32-bit stub installs nothing under a 64-bit-only Wine; the program is 64-bit anyway.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!ifndef VERSION | VI_VERSION | STAGE | FILES_NSH | ICON | OUTFILE
  !error "makensis needs /DVERSION /DVI_VERSION /DSTAGE /DFILES_NSH /DICON /DOUTFILE"
!endif

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "${FILES_NSH}"

!define PRODUCT "Dravelo"
!define PROGID "Dravelo.Database"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Dravelo"
!define APP_KEY "Software\Classes\Applications\dravelo.exe"
!define OPEN_VERB "Otevřít v programu Dravelo"

Name "${PRODUCT}"
Caption "Instalace programu ${PRODUCT} ${VERSION}"
UninstallCaption "Odinstalace programu ${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; An update goes where the earlier version is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Czech"

VIProductVersion "${VI_VERSION}"
VIFileVersion "${VI_VERSION}"
VIAddVersionKey /LANG=${LANG_CZECH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_CZECH} "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_CZECH} "FileDescription" "Instalace programu ${PRODUCT}"
VIAddVersionKey /LANG=${LANG_CZECH} "FileVersion" "${VI_VERSION}"
VIAddVersionKey /LANG=${LANG_CZECH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_CZECH} "LegalCopyright" "Copyright 2026 the Dravelo authors"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; Tells Explorer that file associations changed (SHCNE_ASSOCCHANGED).
!macro NOTIFY_ASSOCIATIONS
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

Section "Dravelo" SecMain
  SectionIn RO
  !insertmacro DRAVELO_INSTALL_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\dravelo.exe" "" "$INSTDIR\dravelo.exe" 0

  ; "Open with" for .mdb and .accdb; the files' default program (Access) stays as it is.
  WriteRegStr HKLM "${APP_KEY}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKLM "${APP_KEY}\DefaultIcon" "" '"$INSTDIR\dravelo.exe",0'
  WriteRegStr HKLM "${APP_KEY}\shell\open" "" "${OPEN_VERB}"
  WriteRegStr HKLM "${APP_KEY}\shell\open\command" "" '"$INSTDIR\dravelo.exe" "%1"'
  WriteRegStr HKLM "${APP_KEY}\SupportedTypes" ".mdb" ""
  WriteRegStr HKLM "${APP_KEY}\SupportedTypes" ".accdb" ""
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "Databáze Microsoft Access"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\dravelo.exe",0'
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open" "" "${OPEN_VERB}"
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\dravelo.exe" "%1"'
  WriteRegStr HKLM "Software\Classes\.mdb\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKLM "Software\Classes\.accdb\OpenWithProgids" "${PROGID}" ""

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\dravelo.exe",0'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SecMain} $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  !insertmacro NOTIFY_ASSOCIATIONS
SectionEnd

Section "Uninstall"
  !insertmacro DRAVELO_UNINSTALL_FILES
  Delete "$INSTDIR\uninstall.exe"
  ; Not recursive: a file of the user's in the folder stays, and so does the folder then.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"

  DeleteRegKey HKLM "${APP_KEY}"
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  ; Only this program's entry; the extension keys go only when nothing else is left in them.
  DeleteRegValue HKLM "Software\Classes\.mdb\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKLM "Software\Classes\.mdb\OpenWithProgids"
  DeleteRegKey /ifempty HKLM "Software\Classes\.mdb"
  DeleteRegValue HKLM "Software\Classes\.accdb\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKLM "Software\Classes\.accdb\OpenWithProgids"
  DeleteRegKey /ifempty HKLM "Software\Classes\.accdb"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  !insertmacro NOTIFY_ASSOCIATIONS
SectionEnd
