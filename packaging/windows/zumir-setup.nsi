; The installer of zumir-setup for 64-bit Windows, made by make-packages with makensis:
;   makensis -DVERSION=1.3 -DSOURCE=<unpacked zip folder> -DFILES=<files.nsh> -DREMOVE=<remove.nsh>
;            -DOUTFILE=<setup.exe> zumir-setup.nsi
; Installed for the user who runs it (no administrator rights needed), in
; %LOCALAPPDATA%\Programs\zumir-setup; the Start menu entry starts the window there, so log.txt,
; backups and settings files are kept in that folder, and the uninstaller removes only what it
; installed: they stay.
; A 64-bit installer for the 64-bit program (it runs under a 64-bit-only Wine too).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"

!define PRODUCT "Настройка пульта ЗУМИР"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\zumir-setup"

; The name goes into NSIS's Russian sentences ("Программа установит $(^NameDA) в указанную
; папку", "Установка $(^NameDA) выполнена"), which would decline it wrongly: there it stands
; quoted, as a title, which reads right in every case. The captions say what is installed.
Name "${PRODUCT}" "«${PRODUCT}»"
Caption "Установка программы «${PRODUCT}»"
UninstallCaption "Удаление программы «${PRODUCT}»"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\zumir-setup"
InstallDirRegKey HKCU "Software\zumir-setup" "InstallDir"
RequestExecutionLevel user
BrandingText "zumir-setup ${VERSION}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1049 "ProductName" "zumir-setup"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка: ${PRODUCT}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "zumir-setup"

!define MUI_ICON "zumir-setup.ico"
!define MUI_UNICON "zumir-setup.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\zumir-setup.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Section "zumir-setup"
    SetOutPath "$INSTDIR"
    !include "${FILES}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The Start menu entry, working in the program's folder.
    SetOutPath "$INSTDIR"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\zumir-setup.exe" "" "$INSTDIR\zumir-setup.exe" 0

    ; Settings files (.zmr) open in the window.
    WriteRegStr HKCU "Software\Classes\.zmr" "" "zumir-setup.zmr"
    WriteRegStr HKCU "Software\Classes\zumir-setup.zmr" "" "Файл настроек пульта ЗУМИР"
    WriteRegStr HKCU "Software\Classes\zumir-setup.zmr\DefaultIcon" "" "$INSTDIR\zumir-setup.exe,0"
    WriteRegStr HKCU "Software\Classes\zumir-setup.zmr\shell\open\command" "" '"$INSTDIR\zumir-setup.exe" "%1"'
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

    WriteRegStr HKCU "Software\zumir-setup" "InstallDir" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "zumir-setup"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zumir-setup.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    ; The installed files one by one; log.txt, backups and settings files stay, and so does the
    ; folder while they are in it.
    !include "${REMOVE}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    ReadRegStr $0 HKCU "Software\Classes\.zmr" ""
    StrCmp $0 "zumir-setup.zmr" 0 +2
    DeleteRegKey HKCU "Software\Classes\.zmr"
    DeleteRegKey HKCU "Software\Classes\zumir-setup.zmr"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
    DeleteRegKey HKCU "Software\zumir-setup"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
