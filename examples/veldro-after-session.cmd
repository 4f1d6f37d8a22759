@echo off
rem veldro-after-session.cmd: has the BBS file base updated for the file
rem areas that received files, once the TIC processor has tossed the inbound.
rem The Windows form of veldro-after-session.sh; call it from the mailer's
rem after-session batch file, right after the TIC processor.
rem
rem A run:
rem   1. notes the .TIC files in the inbound, and ends here when there are none;
rem   2. runs VELDRO in batch mode, which writes the file-base command into
rem      %VELDRO_WORK%\FBUPDATE.CMD, a folder of its own;
rem   3. runs that command, only when VELDRO exited 0;
rem   4. deletes the .TIC files noted in step 1, only when the command
rem      succeeded too.
rem
rem What becomes of the .TIC files: VELDRO only reads them. Once the file base
rem has been updated they have done their job, and step 4 deletes them, so the
rem next run does not update the same areas again. After a failed run they
rem all stay, and the next run takes them again. To keep them, put a move
rem into an archive folder of your own in place of the del in step 4.
rem
rem cmd has no lock like flock: run this from one place only, the mailer's
rem after-session batch file, so that two runs never overlap.
rem
rem The settings below may also come from the environment. None of them may
rem hold a blank, nor may the names of the file areas.
setlocal EnableExtensions

if not defined VELDRO set VELDRO=C:\VELDRO\VELDRO.exe
if not defined VELDRO_TICCFG set VELDRO_TICCFG=C:\TICK\TIC.CFG
if not defined VELDRO_AREADAT set VELDRO_AREADAT=C:\MAX\AREA.DAT
if not defined VELDRO_INBOUND set VELDRO_INBOUND=C:\FD\INBOUND
if not defined VELDRO_FBP set VELDRO_FBP=C:\MAX\FBP.EXE
if not defined VELDRO_LOG set VELDRO_LOG=C:\MAX\LOG\VELDRO.LOG
if not defined VELDRO_WORK set VELDRO_WORK=C:\MAX\VELDRO

set BATCH=%VELDRO_WORK%\FBUPDATE.CMD
set CONSOLE=%VELDRO_WORK%\CONSOLE.TXT
set NOTED=%VELDRO_WORK%\TICFILES.TXT

rem 1. The .TIC files of this run.
if not exist "%VELDRO_INBOUND%\*.TIC" exit /b 0
dir /b /a-d "%VELDRO_INBOUND%\*.TIC" > "%NOTED%"

rem 2. The batch file is written anew by every run, empty when no area got files.
"%VELDRO%" "-t%VELDRO_TICCFG%" "-a%VELDRO_AREADAT%" "-i%VELDRO_INBOUND%" "-f%VELDRO_FBP%" "-l%VELDRO_LOG%" "-b%BATCH%" 2> "%CONSOLE%"
set STATUS=%ERRORLEVEL%
if not "%STATUS%"=="0" (
  >&2 type "%CONSOLE%"
  >&2 echo veldro-after-session: VELDRO exited with %STATUS%; the .TIC files stay for the next run
  exit /b %STATUS%
)

rem 3. The one command for every area that received files.
for %%B in ("%BATCH%") do if %%~zB gtr 0 call "%BATCH%"
set STATUS=%ERRORLEVEL%
if not "%STATUS%"=="0" (
  >&2 echo veldro-after-session: the file-base program exited with %STATUS%; the .TIC files stay for the next run
  exit /b %STATUS%
)

rem 4. Done with: the .TIC files noted in step 1.
for /f "usebackq delims=" %%F in ("%NOTED%") do del "%VELDRO_INBOUND%\%%F"
exit /b 0
