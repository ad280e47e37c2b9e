; The kavsh installer for Windows (makensis -DVERSION=x.y -DBUILD=folder-of-kavsh.exe kavsh.nsi):
; kavsh.exe and its help page under Program Files, a start menu entry, *.k documents opened
; with kavsh, and an uninstaller that leaves the user's profile (%APPDATA%\kavsh) alone.
Unicode true
!include "MUI2.nsh"
Name "KAV-Shell"
OutFile "${BUILD}\kavsh-${VERSION}-setup.exe"
InstallDir "$PROGRAMFILES64\kavsh"
RequestExecutionLevel admin
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

Section "kavsh"
  SetOutPath "$INSTDIR"
  File "${BUILD}\kavsh.exe"
  SetOutPath "$INSTDIR\help"
  File "${SOURCE}\res\help\kavsh.html"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\KAV-Shell.lnk" "$INSTDIR\kavsh.exe"
  WriteRegStr HKLM "Software\Classes\.k" "" "kavsh.document"
  WriteRegStr HKLM "Software\Classes\kavsh.document" "" "KAV document"
  WriteRegStr HKLM "Software\Classes\kavsh.document\DefaultIcon" "" "$INSTDIR\kavsh.exe,0"
  WriteRegStr HKLM "Software\Classes\kavsh.document\shell\open\command" "" '"$INSTDIR\kavsh.exe" "%1"'
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\kavsh" "DisplayName" "KAV-Shell"
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\kavsh" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\kavsh" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\kavsh" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\KAV-Shell.lnk"
  Delete "$INSTDIR\help\kavsh.html"
  RMDir "$INSTDIR\help"
  Delete "$INSTDIR\kavsh.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "Software\Classes\kavsh.document"
  ReadRegStr $0 HKLM "Software\Classes\.k" ""
  StrCmp $0 "kavsh.document" 0 +2
  DeleteRegKey HKLM "Software\Classes\.k"
  DeleteRegKey HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\kavsh"
SectionEnd
