@echo off
rem veldro-after-session.cmd: has the BBS file base updated for the file
rem areas that received files, once the TIC processor has tossed the inbound.
rem The post-session batch file of the Windows zip.
rem
rem Copy it to C:\VELDRO\veldro-after-session.cmd, set the paths below, and
rem start it as the user that owns the BBS's folders:
rem   - from the mailer's after-session hook, right after the TIC processor;
rem   - from the Task Scheduler, as a safety run.
rem Any mix of these is safe: a lock lets one run go at a time, and a run that
rem finds the lock taken waits for the other to end.
rem
rem A run:
rem   1. checks the inbound, the work folder, TIC.CFG and AREA.DAT: each one
rem      that is not there is named, and the run ends with exit code 1;
rem   2. takes the lock, the folder %VELDRO_WORK%\LOCK, waiting at most
rem      VELDRO_LOCK_WAIT seconds for another run to remove it;
rem   3. renames a log longer than VELDRO_LOG_LIMIT bytes to the log's name
rem      with .OLD (VELDRO.OLD), in place of the one before;
rem   4. notes the .TIC files in the inbound, and ends here when there are none;
rem   5. runs VELDRO in batch mode, which writes the file-base command into
rem      %VELDRO_WORK%\FBUPDATE.CMD;
rem   6. runs that command, only when VELDRO exited 0;
rem   7. deletes the .TIC files noted in step 4, only when the command
rem      succeeded too;
rem and removes the lock folder at every end after step 2. A run that was
rem stopped halfway (Ctrl-C, the Task Scheduler ending it) leaves the lock
rem folder behind, and the next runs say so: remove it once no run is going.
rem
rem What becomes of the .TIC files: VELDRO only reads them. Once the file base
rem has been updated they have done their job, and step 7 deletes them, so the
rem next run does not update the same areas again. A .TIC file that arrives
rem during a run was not noted and waits for the next run. After a failed run
rem they all stay, and the next run takes them again. To keep them, put a
rem move into an archive folder of your own in place of the del in step 7.
rem
rem Output: VELDRO's console messages (its banner, progress and errors) are
rem shown only when it fails; the file-base program's own output passes
rem through.
setlocal EnableExtensions DisableDelayedExpansion

rem The settings, which may also come from the environment. Write full paths
rem without quotes; blanks are fine, in the paths and in the names of the
rem file areas, and a folder may end in a backslash. The work folder is one
rem of VELDRO's own, which only this user may write to: the batch file that
rem VELDRO writes there is run as a command.
if not defined VELDRO set "VELDRO=C:\VELDRO\VELDRO.exe"
if not defined VELDRO_TICCFG set "VELDRO_TICCFG=C:\TICK\TIC.CFG"
if not defined VELDRO_AREADAT set "VELDRO_AREADAT=C:\MAX\AREA.DAT"
if not defined VELDRO_INBOUND set "VELDRO_INBOUND=C:\FD\INBOUND"
if not defined VELDRO_FBP set "VELDRO_FBP=C:\MAX\FBP.EXE"
if not defined VELDRO_LOG set "VELDRO_LOG=C:\VELDRO\VELDRO.LOG"
if not defined VELDRO_WORK set "VELDRO_WORK=C:\VELDRO\WORK"
rem Seconds to wait for another run; bytes of log before it is renamed (0: never).
if not defined VELDRO_LOCK_WAIT set VELDRO_LOCK_WAIT=600
if not defined VELDRO_LOG_LIMIT set VELDRO_LOG_LIMIT=1000000

set me=veldro-after-session
rem "-iC:\FD\INBOUND\" would end in \", which VELDRO reads as a quote inside
rem the switch: a folder loses its trailing backslash.
if "%VELDRO_INBOUND:~-1%"=="\" set "VELDRO_INBOUND=%VELDRO_INBOUND:~0,-1%"
if "%VELDRO_WORK:~-1%"=="\" set "VELDRO_WORK=%VELDRO_WORK:~0,-1%"
rem As numbers, so that a wait that is none ends at once rather than never.
set /a VELDRO_LOCK_WAIT=VELDRO_LOCK_WAIT
set /a VELDRO_LOG_LIMIT=VELDRO_LOG_LIMIT
set "BATCH=%VELDRO_WORK%\FBUPDATE.CMD"
set "CONSOLE=%VELDRO_WORK%\CONSOLE.TXT"
set "LOCK=%VELDRO_WORK%\LOCK"

rem 1. Each setting that names no folder or file ends the run, named.
set STATUS=0
call :folder VELDRO_INBOUND
call :folder VELDRO_WORK
call :file VELDRO_TICCFG
call :file VELDRO_AREADAT
if not "%STATUS%"=="0" exit /b %STATUS%

rem 2. mkdir makes the lock folder only when it is not there yet.
set /a WAITED=0
:lock
mkdir "%LOCK%" 2>nul
if not errorlevel 1 goto locked
if exist "%LOCK%\*" goto taken
rem The other run has just removed it.
mkdir "%LOCK%" 2>nul
if not errorlevel 1 goto locked
if not exist "%LOCK%\*" (
  >&2 echo %me%: cannot make the lock folder "%LOCK%"
  exit /b 1
)
:taken
if %WAITED% geq %VELDRO_LOCK_WAIT% (
  >&2 echo %me%: another run still holds "%LOCK%" after %VELDRO_LOCK_WAIT% seconds; if no run is going, remove that folder
  exit /b 1
)
if %WAITED%==0 >&2 echo %me%: waiting for another run, which holds "%LOCK%"
rem A second's pause, for cmd has no sleep: ping waits one between two echoes.
ping -n 2 127.0.0.1 >nul
set /a WAITED+=1
goto lock
:locked

rem 3. VELDRO opens the log anew in every run, so it may be renamed between runs.
if "%VELDRO_LOG_LIMIT%"=="0" goto noted
if not exist "%VELDRO_LOG%" goto noted
for %%L in ("%VELDRO_LOG%") do if %%~zL gtr %VELDRO_LOG_LIMIT% move /y "%VELDRO_LOG%" "%%~dpnL.OLD" >nul
:noted

rem 4. The .TIC files of this run, each noted by an empty file of its name in
rem the lock folder. for, like dir, also matches *.TIC against a file's short
rem name (notes.ticket as NOTES~1.TIC), so only a long name that ends in .TIC
rem counts, and, as for VELDRO, no hidden or system file. The pattern is
rem given from inside the inbound, as the folder's name may hold blanks.
pushd "%VELDRO_INBOUND%\"
for %%F in (*.TIC) do (
  call :ordinary "%%~aF"
  if not errorlevel 1 if /i "%%~xF"==".TIC" type nul > "%LOCK%\%%~nxF"
)
popd
set ANY=
pushd "%LOCK%\"
for %%N in (*) do set ANY=1
popd
if not defined ANY goto unlock

rem 5. The batch file is written anew by every run, empty when no area got files.
"%VELDRO%" "-t%VELDRO_TICCFG%" "-a%VELDRO_AREADAT%" "-i%VELDRO_INBOUND%" "-f%VELDRO_FBP%" "-l%VELDRO_LOG%" "-b%BATCH%" 2> "%CONSOLE%"
set STATUS=%ERRORLEVEL%
if not "%STATUS%"=="0" (
  >&2 type "%CONSOLE%"
  >&2 echo %me%: VELDRO exited with %STATUS%; the .TIC files stay for the next run
  goto unlock
)

rem 6. The one command for every area that received files, in a cmd of its
rem own, whose exit code is the command's. That cmd expands BATCH itself,
rem inside the quotes that /s leaves, so that no character in it counts.
for %%B in ("%BATCH%") do set "SIZE=%%~zB"
if "%SIZE%"=="0" goto done
"%ComSpec%" /d /q /v:off /s /c ""%%BATCH%%""
set STATUS=%ERRORLEVEL%
if not "%STATUS%"=="0" (
  >&2 echo %me%: the file-base program exited with %STATUS%; the .TIC files stay for the next run
  goto unlock
)
:done

rem 7. Done with: the .TIC files noted in step 4.
pushd "%LOCK%\"
for %%N in (*) do del "%VELDRO_INBOUND%\%%~nxN"
popd

:unlock
rmdir /s /q "%LOCK%"
exit /b %STATUS%

rem The checks of step 1, given a setting's name. Its value is read with
rem delayed expansion, so that no character in it counts as syntax.
:folder
setlocal EnableDelayedExpansion
if exist "!%~1!\*" exit /b 0
>&2 echo %me%: %~1: there is no folder "!%~1!"
endlocal & set STATUS=1
exit /b 1
:file
setlocal EnableDelayedExpansion
if exist "!%~1!" if not exist "!%~1!\*" exit /b 0
>&2 echo %me%: %~1: there is no file "!%~1!"
endlocal & set STATUS=1
exit /b 1

rem A file VELDRO reads, given its attributes from for: neither hidden nor
rem system.
:ordinary
set "ATTRIBUTES=%~1"
if not "%ATTRIBUTES:h=%"=="%ATTRIBUTES%" exit /b 1
if not "%ATTRIBUTES:s=%"=="%ATTRIBUTES%" exit /b 1
exit /b 0
