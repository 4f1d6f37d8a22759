@echo off
rem Stand-in for the BBS's file-base program: says which areas it was asked to update.
echo FBP: updating the file base from %1
:next
shift
if "%~1"=="" goto :eof
echo FBP:   area %~1
goto next
