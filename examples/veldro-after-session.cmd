@echo off
rem veldro-after-session.cmd: has the BBS file base updated for the file
rem areas that received files, around the TIC processor's toss. The
rem post-session batch file of the Windows zip.
rem Its settings follow; what it does is told below the first subroutines.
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
rem veldro-check, for --check: beside VELDRO unless set.
if not defined VELDRO_CHECK for %%V in ("%VELDRO%") do set "VELDRO_CHECK=%%~dpVveldro-check.exe"
rem The flow: set one of these two (see below), here or in the environment.
rem VELDRO_TOSS is the processor's toss command line, run by cmd as written
rem (quote a path with blanks in it); VELDRO_SPOOL a folder of VELDRO's own.
rem if not defined VELDRO_TOSS set "VELDRO_TOSS=C:\TICK\TICK.EXE TOSS"
rem if not defined VELDRO_SPOOL set "VELDRO_SPOOL=C:\VELDRO\SPOOL"
rem Seconds to wait for another run; bytes of log before it is renamed (0: never).
if not defined VELDRO_LOCK_WAIT set VELDRO_LOCK_WAIT=600
if not defined VELDRO_LOG_LIMIT set VELDRO_LOG_LIMIT=1000000

rem The subroutines called once a file come first: cmd (some builds of it at
rem least) looks for a label by reading the batch file from its top.
goto main

rem Each noted file's Area lines against the areas of this run: a file
rem pairs when it has an Area line and each of its tags got a New Files
rem line. Its tags are only compared as for-variables, so that no character
rem of a .TIC file is read as syntax; a tag that pairs with no area is taken
rem into UNPAIRED only once it is known to hold no such character. With
rem SETTLE (the spool flow's good run) a copy that pairs is deleted, one that
rem does not is moved to unpaired\.
:classify_all
for /f "usebackq delims=" %%N in ("%NOTED%") do (
  set "NAME=%%N"
  call :classify
)
exit /b 0

rem One noted file's Area lines against the areas of this run.
:classify
set "ANY="
set "ODD="
rem A file that went meanwhile has no Area line, and no message.
if exist "%SCAN%\%NAME%" for /f "usebackq tokens=1,2 delims= " %%a in ("%SCAN%\%NAME%") do (
  set "HIT="
  for %%s in (%AREATAGS%) do if /i "%%s"=="%%b" set HIT=1
  if /i "%%a"=="Area" set ANY=1
  if /i "%%a"=="Area" if not defined HIT > "%LOCK%\TAG.TXT" echo.%%b
  if /i "%%a"=="Area" if not defined HIT call :area_line
)
if not defined ANY set "ODD=-"
if not "%SETTLE%"=="1" exit /b 0
if defined ODD goto aside
del /f /q "%SCAN%\%NAME%" 2>nul
if not exist "%SCAN%\%NAME%" exit /b 0
for %%P in ("%SCAN%\%NAME%") do >&2 echo %me%: could not remove %%~P; if it is still there, the next run reads it again
exit /b 0
:aside
if not exist "%SCAN%\unpaired\*" mkdir "%SCAN%\unpaired" 2>nul
move /y "%SCAN%\%NAME%" "%SCAN%\unpaired\%NAME%" >nul 2>nul
if exist "%SCAN%\%NAME%" (
  for %%P in ("%SCAN%\%NAME%") do >&2 echo %me%: could not move %%~P to the folder unpaired; the next run reads it again
  exit /b 0
)
if "%ODD%"=="-" (
  for %%P in ("%SCAN%\unpaired\%NAME%") do >&2 echo %me%: a copy names no echo in an Area line: kept as %%~P
  exit /b 0
)
for %%P in ("%SCAN%\unpaired\%NAME%") do >&2 echo %me%: %ODD% pairs with no file area: kept as %%~P
exit /b 0
rem An Area line of the file being read whose tag, in TAG.TXT, got no New
rem Files line.
:area_line
set "TAG=?"
set CLEAN=1
for /f "usebackq delims=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.$#@" %%x in ("%LOCK%\TAG.TXT") do set "CLEAN="
if defined CLEAN for /f "usebackq delims=" %%x in ("%LOCK%\TAG.TXT") do set "TAG=%%x"
if defined CLEAN call :upper
if not defined ODD set "ODD=%TAG%"
call :add_word UNPAIRED %TAG%
exit /b 0

:main
rem
rem Copy it to C:\VELDRO\veldro-after-session.cmd, set the paths below, and
rem start it as the user that owns the BBS's folders:
rem   - from the mailer's after-session hook, in place of the TIC processor
rem     (the toss flow runs the processor itself);
rem   - from the Task Scheduler, as a safety run.
rem Any mix of these is safe: a lock lets one run go at a time, and a run that
rem finds the lock taken waits for the other to end.
rem
rem veldro-after-session.cmd --check runs veldro-check with the switches the
rem chosen flow gives VELDRO, -l and -b included, and ends with its exit code:
rem it shows what the next run would do, runs no toss and changes nothing.
rem
rem The TIC processor owns the .TIC files of the inbound: this file reads
rem them and never deletes, renames or moves one there. It removes only
rem copies in a spool folder of VELDRO's own, and only after the file base
rem was updated for them. One of two flows, chosen by the settings:
rem
rem The toss flow (VELDRO_TOSS set, VELDRO_SPOOL not): under the lock,
rem   1. VELDRO in batch mode reads the .TIC files of the inbound, BEFORE the
rem      toss, while the .TIC files of the files the processor is about to
rem      toss are still there; when it fails, nothing else runs;
rem   2. the toss runs, also when there was no .TIC file (the processor may
rem      have other work); it deletes the .TIC files it tossed, and keeps
rem      the one of a file that has not arrived yet;
rem   3. the batch file VELDRO wrote runs, also when the toss failed: the
rem      processor may have tossed some files before it failed, and their
rem      areas would never be updated otherwise, while updating an area that
rem      got nothing costs a listing and loses nothing.
rem   Nothing is removed. A .TIC file still waiting for its file is read again
rem   by the next run, and its area updated once more: a listing, nothing lost.
rem
rem The spool flow (VELDRO_SPOOL set): the processor copies each .TIC file it
rem tossed into the spool. Under the lock,
rem   0. when VELDRO_TOSS is set too, the toss runs first; a failed toss is
rem      reported and the run goes on with what was copied;
rem   1. the spool's .TIC files are noted; none: the run ends here;
rem   2. VELDRO in batch mode reads the spool;
rem   3. the batch file runs;
rem   4. after a good run each noted copy whose tag paired with a file area is
rem      deleted; one that paired with none (a pass-through or unknown echo,
rem      or no Area line) is moved to the spool's folder unpaired\, kept for
rem      you and never read again, and named. A copy that could not be
rem      deleted is named too; the next run reads it again. After a
rem      failed step all copies stay for the next run; copies that arrived
rem      during the run wait for the next one.
rem
rem Every run that read a .TIC file, or in which a step failed, ends with one
rem summary line on stderr, so that the mailer's log carries it:
rem   veldro-after-session: toss flow; .TIC files read: 3; areas updated: Games, Utilities; paired with no area: HOLD, NOSUCH; failed: none
rem The exit code is the one of the first step that failed, else 0.
rem VELDRO's console messages are shown only when it fails; the output of
rem the toss and of the file-base program passes through.
set me=veldro-after-session
set MODE=run
if "%~1"=="--check" set MODE=check
if "%MODE%"=="check" if "%~2"=="" goto usage_ok
if "%~1"=="" goto usage_ok
>&2 echo usage: %me% [--check]
exit /b 2
:usage_ok

set FLOW=
if defined VELDRO_TOSS set FLOW=toss
if defined VELDRO_SPOOL set FLOW=spool
if defined FLOW goto flow_set
>&2 echo %me%: no flow is set: set VELDRO_TOSS to the TIC processor's toss command, or VELDRO_SPOOL to a folder of VELDRO's own into which the processor copies each .TIC file it tossed; see "Setting it up" in the README
exit /b 1
:flow_set

rem "-iC:\FD\INBOUND\" would end in \", which VELDRO reads as a quote inside
rem the switch: a folder loses its trailing backslash.
if "%VELDRO_INBOUND:~-1%"=="\" set "VELDRO_INBOUND=%VELDRO_INBOUND:~0,-1%"
if "%VELDRO_WORK:~-1%"=="\" set "VELDRO_WORK=%VELDRO_WORK:~0,-1%"
if defined VELDRO_SPOOL if "%VELDRO_SPOOL:~-1%"=="\" set "VELDRO_SPOOL=%VELDRO_SPOOL:~0,-1%"
rem As numbers, so that a wait that is none ends at once rather than never.
set /a VELDRO_LOCK_WAIT=VELDRO_LOCK_WAIT
set /a VELDRO_LOG_LIMIT=VELDRO_LOG_LIMIT
set "BATCH=%VELDRO_WORK%\FBUPDATE.CMD"
set "CONSOLE=%VELDRO_WORK%\CONSOLE.TXT"
set "LOCK=%VELDRO_WORK%\LOCK"
set "OWNER=%VELDRO_WORK%\LOCK\OWNER.TXT"
rem The folder VELDRO reads: the inbound in the toss flow, the spool in the other.
set "SCAN=%VELDRO_INBOUND%"
if "%FLOW%"=="spool" set "SCAN=%VELDRO_SPOOL%"

rem Each setting that names no folder or file ends the run, named.
set STATUS=0
call :folder VELDRO_INBOUND
if "%FLOW%"=="spool" call :folder VELDRO_SPOOL
call :folder VELDRO_WORK
call :file VELDRO_TICCFG
call :file VELDRO_AREADAT
if not "%STATUS%"=="0" exit /b %STATUS%
if "%FLOW%"=="spool" call :not_inbound
if not "%STATUS%"=="0" exit /b %STATUS%

if not "%MODE%"=="check" goto run
"%VELDRO_CHECK%" "-t%VELDRO_TICCFG%" "-a%VELDRO_AREADAT%" "-i%SCAN%" "-f%VELDRO_FBP%" "-l%VELDRO_LOG%" "-b%BATCH%"
exit /b %ERRORLEVEL%

:run
rem The lock: the folder LOCK, made by mkdir only when it is not there yet,
rem with OWNER.TXT in it: the process id of the cmd that runs this file and
rem its start time (the time the run began where wmic cannot tell it). A
rem run that finds the lock taken by a process that is gone takes it over.
call :self
set TAKEN=0
set /a WAITED=0
:lock
mkdir "%LOCK%" 2>nul
if not errorlevel 1 goto locked
rem The other run may have just removed it.
if exist "%LOCK%\*" goto lock_taken
mkdir "%LOCK%" 2>nul
if not errorlevel 1 goto locked
if exist "%LOCK%\*" goto lock_taken
>&2 echo %me%: cannot make the lock folder "%LOCK%"
exit /b 1
:lock_taken
rem A look at the owner now and then: wmic takes a while.
set /a LOOK=WAITED %% 10
if "%LOOK%"=="0" call :take_over
if "%TAKEN%"=="1" goto owned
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
> "%OWNER%" echo %SELF%
:owned

rem VELDRO opens the log anew in every run, so it may be renamed between runs.
if "%VELDRO_LOG_LIMIT%"=="0" goto log_kept
if not exist "%VELDRO_LOG%" goto log_kept
for %%L in ("%VELDRO_LOG%") do if %%~zL gtr %VELDRO_LOG_LIMIT% move /y "%VELDRO_LOG%" "%%~dpnL.OLD" >nul
:log_kept

set "FAILED="
set "READ=0"
set "AREAS="
set "UNPAIRED="
set "AREATAGS="
set "FBP_OK="
set "NOTED=%LOCK%\NOTED.TXT"
if "%FLOW%"=="spool" goto spool_flow

rem --- The toss flow ------------------------------------------------------
call :note
if "%READ%"=="0" goto toss_step
call :veldro
if not "%VELDRO_STATUS%"=="0" (
  >&2 echo %me%: VELDRO exited with %VELDRO_STATUS%; the toss did not run, the inbound waits for the next run
  goto summary
)
rem Read now: the toss deletes the .TIC files of the files it tossed.
call :classify_all
:toss_step
call :toss
if "%READ%"=="0" goto summary
call :batch
if not "%BATCH_STATUS%"=="0" >&2 echo %me%: the file-base program exited with %BATCH_STATUS%
goto summary

rem --- The spool flow -----------------------------------------------------
:spool_flow
if defined VELDRO_TOSS call :toss
call :note
if "%READ%"=="0" goto summary
call :veldro
if not "%VELDRO_STATUS%"=="0" (
  >&2 echo %me%: VELDRO exited with %VELDRO_STATUS%; the spool's .TIC files stay for the next run
  goto summary
)
call :batch
if not "%BATCH_STATUS%"=="0" (
  >&2 echo %me%: the file-base program exited with %BATCH_STATUS%; the spool's .TIC files stay for the next run
  call :classify_all
  goto summary
)
set SETTLE=1
call :classify_all

:summary
call :summary
:unlock
rem Only a lock that is still this run's own: one taken over stays its new owner's.
set "HELD="
for /f "usebackq delims=" %%O in ("%OWNER%") do set "HELD=%%O"
if "%HELD%"=="%SELF%" rmdir /s /q "%LOCK%"
exit /b %STATUS%

rem --- The steps ----------------------------------------------------------

rem The .TIC files of this run in SCAN, one name a line in NOTED, counted in
rem READ: as for VELDRO, no folder, hidden or system file. dir also matches
rem *.TIC against a file's short name (notes.ticket as NOTES~1.TIC), so only
rem a long name that ends in .TIC counts. The pattern is given from inside
rem the folder, as its name may hold blanks. A name with any character goes
rem on: a for-variable is never read as syntax.
:note
type nul > "%NOTED%"
pushd "%SCAN%\"
dir /b /a:-d-h-s *.TIC > "%NOTED%.ALL" 2>nul
popd
for /f "usebackq delims=" %%F in ("%NOTED%.ALL") do if /i "%%~xF"==".TIC" >> "%NOTED%" echo.%%F
del /f /q "%NOTED%.ALL" 2>nul
set READ=0
for /f "usebackq delims=" %%N in ("%NOTED%") do set /a READ+=1
exit /b 0

rem VELDRO in batch mode; the batch file is written anew by every run, empty
rem when no area got files. Its exit code into STATUS, and into FAILED.
:veldro
"%VELDRO%" "-t%VELDRO_TICCFG%" "-a%VELDRO_AREADAT%" "-i%SCAN%" "-f%VELDRO_FBP%" "-l%VELDRO_LOG%" "-b%BATCH%" 2> "%CONSOLE%"
set VELDRO_STATUS=%ERRORLEVEL%
if "%VELDRO_STATUS%"=="0" goto veldro_read
>&2 type "%CONSOLE%"
call :failed "VELDRO" %VELDRO_STATUS%
exit /b 0
rem The tags of this run's "New Files in Area: TAG - Name" lines, the last
rem block of the log: VELDRO writes one a run, and the lock lets no other
rem run write meanwhile.
:veldro_read
if not exist "%VELDRO_LOG%" exit /b 0
type nul > "%LOCK%\AREAS.TXT"
for /f "usebackq tokens=6-11*" %%a in ("%VELDRO_LOG%") do (
  if "%%a %%b"=="Begin Veldro" type nul > "%LOCK%\AREAS.TXT"
  if "%%a %%b %%c %%d %%f"=="New Files in Area: -" >> "%LOCK%\AREAS.TXT" echo.%%e %%g
)
set "AREATAGS="
for /f "usebackq tokens=1" %%t in ("%LOCK%\AREAS.TXT") do call :add_word AREATAGS %%t
exit /b 0

rem The toss, through a cmd of its own, as the command line it is. Its
rem errorlevel is checked: a failure is named, and the run goes on.
:toss
"%ComSpec%" /d /c "%VELDRO_TOSS%"
set TOSS_STATUS=%ERRORLEVEL%
if "%TOSS_STATUS%"=="0" exit /b 0
>&2 echo %me%: the toss exited with %TOSS_STATUS%
call :failed "the toss" %TOSS_STATUS%
exit /b 0

rem The one command for every area that received files, in a cmd of its
rem own, whose exit code is the command's. That cmd expands BATCH itself,
rem inside the quotes that /s leaves, so that no character in it counts.
:batch
set BATCH_STATUS=0
set "SIZE=0"
for %%B in ("%BATCH%") do set "SIZE=%%~zB"
if "%SIZE%"=="0" exit /b 0
"%ComSpec%" /d /q /v:off /s /c ""%%BATCH%%""
set BATCH_STATUS=%ERRORLEVEL%
if "%BATCH_STATUS%"=="0" (
  set FBP_OK=1
  exit /b 0
)
call :failed "the file-base program" %BATCH_STATUS%
exit /b 0

rem The summary line, when a .TIC file was read or a step failed. The areas
rem are named only when the file-base program ran and ended with 0.
:summary
if not defined FAILED if "%READ%"=="0" exit /b 0
set "NAMES="
if not defined FBP_OK goto summary_named
for /f "usebackq tokens=1*" %%t in ("%LOCK%\AREAS.TXT") do (
  set "ONE=%%u"
  call :add_name
)
:summary_named
if not defined NAMES set NAMES=none
set "PAIRLESS=%UNPAIRED%"
if defined PAIRLESS set "PAIRLESS=%PAIRLESS: =, %"
if not defined PAIRLESS set PAIRLESS=none
if not defined FAILED set FAILED=none
for /f "delims=" %%S in ("%me%: %FLOW% flow; .TIC files read: %READ%; areas updated: %NAMES%; paired with no area: %PAIRLESS%; failed: %FAILED%") do >&2 echo %%S
exit /b 0
:add_name
if defined NAMES (set "NAMES=%NAMES%, %ONE%") else set "NAMES=%ONE%"
exit /b 0

rem A failed step, given its name and exit code: into FAILED, and its code
rem into STATUS when it is the first.
:failed
if defined FAILED (set "FAILED=%FAILED%, %~1 (exit %2)") else set "FAILED=%~1 (exit %2)"
if "%STATUS%"=="0" set STATUS=%2
exit /b 0

rem add_word LIST WORD: WORD at the end of the list of words in LIST, unless
rem it is there already, in any letter case. WORD holds no blank and none of
rem cmd's characters.
:add_word
call set "LIST=%%%~1%%"
for %%w in (%LIST%) do if /i "%%w"=="%~2" exit /b 0
if defined LIST (set "%~1=%LIST% %~2") else set "%~1=%~2"
exit /b 0

rem TAG in upper case; it holds only letters, digits and _-.$#@.
:upper
set "TAG=%TAG:a=A%"
set "TAG=%TAG:b=B%"
set "TAG=%TAG:c=C%"
set "TAG=%TAG:d=D%"
set "TAG=%TAG:e=E%"
set "TAG=%TAG:f=F%"
set "TAG=%TAG:g=G%"
set "TAG=%TAG:h=H%"
set "TAG=%TAG:i=I%"
set "TAG=%TAG:j=J%"
set "TAG=%TAG:k=K%"
set "TAG=%TAG:l=L%"
set "TAG=%TAG:m=M%"
set "TAG=%TAG:n=N%"
set "TAG=%TAG:o=O%"
set "TAG=%TAG:p=P%"
set "TAG=%TAG:q=Q%"
set "TAG=%TAG:r=R%"
set "TAG=%TAG:s=S%"
set "TAG=%TAG:t=T%"
set "TAG=%TAG:u=U%"
set "TAG=%TAG:v=V%"
set "TAG=%TAG:w=W%"
set "TAG=%TAG:x=X%"
set "TAG=%TAG:y=Y%"
set "TAG=%TAG:z=Z%"
exit /b 0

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

rem The spool is a folder of VELDRO's own, never the inbound by another
rem name: the same full or short path, or a file made in the one that shows
rem in the other (a subst drive, a share, a junction). --check makes none.
:not_inbound
set SAME=
for %%S in ("%VELDRO_SPOOL%") do for %%I in ("%VELDRO_INBOUND%") do (
  if /i "%%~fS"=="%%~fI" set SAME=1
  if /i "%%~fsS"=="%%~fsI" set SAME=1
)
if defined SAME goto same
if "%MODE%"=="check" exit /b 0
set "PROBE=VELDRO-SPOOL-%RANDOM%%RANDOM%.TMP"
type nul > "%VELDRO_SPOOL%\%PROBE%" 2>nul
if exist "%VELDRO_INBOUND%\%PROBE%" set SAME=1
del /f /q "%VELDRO_SPOOL%\%PROBE%" 2>nul
if not defined SAME exit /b 0
:same
>&2 echo %me%: the spool must be a folder of VELDRO's own, not the inbound: VELDRO_SPOOL=%VELDRO_SPOOL%
set STATUS=1
exit /b 1


rem --- The lock's owner -------------------------------------------------

rem SELF: this run's process id and start time, "unknown" where wmic cannot
rem tell. wmic run from this cmd is its child, so this run is the parent of
rem wmic. Two runs that ask at the same moment see two wmic processes: a
rem second look, a moment later, tells them apart. (wmic is run with its
rem output to a file: run by for /f, some cmd builds make each later call
rem slow.)
:self
set "SELF=unknown %DATE% %TIME%"
set /a TRIES=0
:self_again
set /a TRIES+=1
call :processes
if not defined PROCS exit /b 0
set "MINE="
set "CANDIDATES=0"
for /f "usebackq tokens=1-3" %%a in ("%PROCS%") do if /i "%%a"=="wmic.exe" call :self_candidate %%b
del /f /q "%PROCS%" 2>nul
if "%CANDIDATES%"=="1" goto self_found
if %TRIES% lss 5 (
  ping -n 2 127.0.0.1 >nul
  goto self_again
)
exit /b 0
:self_found
set "START="
call :start_of %MINE%
if not defined START set "START=%DATE% %TIME%"
set "SELF=%MINE% %START%"
exit /b 0
rem The parent of a wmic, when it is a cmd.
:self_candidate
for /f "usebackq tokens=1-3" %%a in ("%PROCS%") do if "%%c"=="%1" call :self_count %%a %%c
exit /b 0
:self_count
if /i not "%1"=="cmd.exe" exit /b 0
set "MINE=%2"
set /a CANDIDATES+=1
exit /b 0

rem PROCS: a file of the processes, one a line: name, parent, id; unset
rem when wmic cannot be run. wmic writes UTF-16, which some for /f builds read
rem and Windows' type turns into text. In the work folder, VELDRO's own.
rem The list ends in ThreadCount, as Windows' wmic ends each row with a
rem carriage return that for /f keeps.
:processes
set "PROCS=%VELDRO_WORK%\PROCS%RANDOM%.TXT"
wmic process get name,parentprocessid,processid,threadcount > "%PROCS%.W" 2>nul
type nul > "%PROCS%"
for /f "usebackq skip=1 tokens=1-3" %%a in ("%PROCS%.W") do >> "%PROCS%" echo.%%a %%b %%c
call :rows
if not defined ROWS for /f "skip=1 tokens=1-3" %%a in ('type "%PROCS%.W"') do >> "%PROCS%" echo.%%a %%b %%c
call :rows
del /f /q "%PROCS%.W" 2>nul
if defined ROWS exit /b 0
del /f /q "%PROCS%" 2>nul
set "PROCS="
exit /b 0
:rows
set "ROWS="
for /f "usebackq tokens=1-3" %%a in ("%PROCS%") do if /i "%%a"=="cmd.exe" set ROWS=1
exit /b 0
:alive
if /i "%1"=="cmd.exe" set ALIVE=1
exit /b 0

rem START: the creation time of process %1, where wmic knows it (Windows'
rem wmic does; one without CreationDate leaves the run's own start time).
:start_of
set "WM=%VELDRO_WORK%\START%RANDOM%.TXT"
wmic process get creationdate,processid,threadcount > "%WM%" 2>nul
for /f "usebackq skip=1 tokens=1,2" %%a in ("%WM%") do if "%%b"=="%1" set "START=%%a"
if not defined START for /f "skip=1 tokens=1,2" %%a in ('type "%WM%"') do if "%%b"=="%1" set "START=%%a"
del /f /q "%WM%" 2>nul
exit /b 0

rem TAKEN=1 when the lock's owner is gone and this run took the lock over:
rem its owner line renamed away (only one run can), checked to be the one
rem seen, and replaced by this run's. An owner that cannot be told (no
rem owner line yet, "unknown", no wmic) is never taken over.
:take_over
set TAKEN=0
set "SEEN="
if exist "%OWNER%" for /f "usebackq delims=" %%O in ("%OWNER%") do set "SEEN=%%O"
if not defined SEEN exit /b 0
for /f "tokens=1*" %%p in ("%SEEN%") do (
  set "PID=%%p"
  set "SINCE=%%q"
)
if "%PID%"=="unknown" exit /b 0
call :processes
if not defined PROCS exit /b 0
set ALIVE=
for /f "usebackq tokens=1-3" %%a in ("%PROCS%") do if "%%c"=="%PID%" call :alive %%a
del /f /q "%PROCS%" 2>nul
rem The same id may have gone to a new cmd since: its start tells.
if defined ALIVE (
  set "START="
  call :start_of %PID%
)
if defined ALIVE if defined START if not "%PID% %START%"=="%SEEN%" set ALIVE=
if defined ALIVE exit /b 0
set "STALE=STALE%RANDOM%.TXT"
ren "%OWNER%" "%STALE%" 2>nul
if errorlevel 1 exit /b 0
set "WAS="
for /f "usebackq delims=" %%O in ("%LOCK%\%STALE%") do set "WAS=%%O"
if not "%WAS%"=="%SEEN%" (
  ren "%LOCK%\%STALE%" OWNER.TXT 2>nul
  exit /b 0
)
> "%OWNER%" echo %SELF%
del /f /q "%LOCK%\%STALE%" 2>nul
>&2 echo %me%: the run that held "%LOCK%" is gone (process %PID%, started %SINCE%); this run takes the lock over
set TAKEN=1
exit /b 0
