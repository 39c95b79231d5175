# shellcheck shell=bash
# shellcheck disable=SC2154 # root and run: commands_test.sh sets them
# ./run with the real program. commands_test.sh sources it.

readonly package=/usr/local/packages/zerith_markers

# Every case here needs the program built and installed, which the first one sees to.
ready() {
    if [ "$(id -u)" != 0 ] && ! sudo -n true 2>/dev/null; then
        skip "installing needs root, or sudo without a password"
    fi
    # The folder is locked by a run, which is somebody else's.
    if [ -d "$package" ] && ! flock -n "$package" true; then
        skip "the application runs already from $package"
    fi
}

# start [OPTION...]: ./run in the background; its output is in `out`.
start() {
    rm -f out # of an earlier start
    "$run" "$@" >out 2>&1 </dev/null &
    run_pid=$!
    until_in out "Running;"
}

finished() { # STATUS: of the run that start began
    local status=0
    wait "$run_pid" || status=$?
    [ "$status" = "$1" ] && return 0
    echo "status $status, not $1"
    cat out
    return 1
}

program_is_gone() {
    ! [ -e "/proc/$1/exe" ] || ! readlink "/proc/$1/exe" | grep -q zerith_markers
}

program_of_run() { # its process, once it is there
    local try
    for ((try = 0; try < 600; ++try)); do
        pgrep -P "$run_pid" -x zerith_markers && return 0
        sleep 0.1
    done
    echo "the program was not started"
    return 1
}

story_of_the_built_in_scene() {
    ready
    expect 0 "$run" --duration 40 --state state
    grep -qE '^Version:    [0-9]+\.[0-9]+\.[0-9]+ \(build [0-9a-f]{12}\)$' out
    has out "Detector:   $(cat "$root/build/release/marker-detection.txt"), at most "
    has out "Settings in force:"
    has out "while a marker stays inside area 1 for more than 3 s"
    has out "(480,270) (1440,270) (1440,810) (480,810)"
    has out "markers inside area 1: "
    has out "status 200: running"
    has out "status 502: running, alert"
    # The alert starts, and stops after that.
    awk '/ALERT starts/ { begun = 1 } /alert stops/ && begun { ended = 1 } END { exit !ended }' out
    has state/events.jsonl 'ZerithMarkersApplication/ZerithMarkersAlert'
    has state/events.jsonl 'ZerithMarkersApplication/ZerithMarkersData'
    [ "$(wc -l <state/parameters.conf)" -ge 39 ]
    has "$package/localdata/MarkersLog.txt" "sendEventStarted: Starting event Zerith Markers Alert"
}

stage_times_end_in_a_table() {
    ready
    expect 0 "$run" --stage-times --duration 3
    has out "Stages:     http://127.0.0.1:"
    has out "stage       median ms"
    awk '$1 == "detect" && $2 > 0 && $5 > 0 { seen = 1 } END { exit !seen }' out
}

later_start_installs_and_configures_nothing() {
    local name
    ready
    expect 0 "$run" --duration 0.5
    for name in apt-get sudo cmake curl wget; do
        stand_in "$name" <<<"echo $name >>'$PWD/called'; exit 1"
    done
    expect 0 "$run" --duration 0.5
    [ ! -e called ] || { cat called && return 1; }
}

works_from_any_folder_by_any_path() {
    ready
    mkdir "a folder"
    cd "a folder" || return
    expect 0 "$run" --duration 0.5 --state "a state"
    [ -s "a state/parameters.conf" ]
    ln -s "$run" linked
    expect 0 ./linked --duration 0.5
    expect 0 env -i "$run" --duration 0.5 --port "$ZERITH_PORT"
}

parameters_are_read_by_the_next_run() {
    ready
    expect 0 "$run" --duration 0.5 --state state --set MarkersSeconds=7 --set 'SelectedDictionary=4x4'
    expect 0 "$run" --duration 0.5 --state state
    has out "for more than 7 s"
    [ "$(value_of SelectedDictionary)" = 4x4 ]
    # The demonstration is for a fresh state only.
    expect 0 "$run" --duration 0.5 --state state --set EulaAccepted=false
    expect 0 "$run" --duration 0.5 --state state
    [ "$(value_of EulaAccepted)" = false ]
}

factory_settings() {
    local name
    ready
    expect 0 "$run" --duration 2 --state state --factory
    has out "not accepted"
    [ "$(grep -c '^root\.Zerith_markers\.[A-Za-z0-9]*=0$' state/parameters.conf)" = 39 ]
    has out "status 408: waits for the end-user agreement"
    has_not out "ALERT starts"
    has_not out "inside area 1:"
    # What was set is put aside, not lost.
    expect 0 "$run" --duration 0.5 --state state --set MarkersSeconds=7
    expect 0 "$run" --duration 0.5 --state state --factory
    [ "$(value_of MarkersSeconds)" = 0 ]
    has state/parameters.conf.before-factory root.Zerith_markers.MarkersSeconds=7
}

stops_by_signal() {
    local signal program
    ready
    for signal in TERM HUP; do
        start --state state
        program=$(program_of_run)
        kill "-$signal" "$run_pid"
        finished 0
        program_is_gone "$program"
        has out "Alerts: "
    done
}

stops_by_ctrl_c() {
    ready
    # A background command ignores SIGINT; one that a terminal starts does not.
    perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV' "$run" >out 2>&1 </dev/null &
    run_pid=$!
    until_in out "Running;"
    kill -INT "$run_pid"
    finished 0
}

kill_of_run_ends_the_program() {
    local program follower try
    ready
    start --state state
    program=$(program_of_run)
    until_in out "status "
    follower=$(pgrep -P "$run_pid" -x follow_status)
    kill -KILL "$run_pid"
    for ((try = 0; try < 300; ++try)); do
        if program_is_gone "$program" && ! [ -e "/proc/$follower" ]; then return 0; fi
        sleep 0.1
    done
    echo "the program runs on, or what follows its status"
    return 1
}

stop_while_it_builds() {
    ready
    stand_in ninja <<<'echo $$ >'"$PWD"'/ninja; exec sleep 600'
    "$run" >out 2>&1 </dev/null &
    run_pid=$!
    until_in ninja ""
    until_in out "Building"
    kill -TERM "$run_pid"
    finished 0
    has out "Stopped before the application was started."
    if readlink "/proc/$(cat ninja)/exe"; then
        echo "the build runs on"
        return 1
    fi
}

second_run_at_the_same_time_is_refused() {
    ready
    start --state state
    mkdir second
    (cd second && expect 1 "$run" --duration 0.5 && has err "runs already")
    kill -TERM "$run_pid"
    finished 0
}

killed_program_is_a_failure() {
    ready
    start --state state
    kill -KILL "$(program_of_run)"
    finished 1
    has out "SIGKILL"
}

wrong_configuration_names_key_value_and_what_is_allowed() {
    ready
    printf '[camera]\nrotation=45\n' >config
    expect 2 "$run" --config config --duration 0.5
    has err rotation
    has err 45
    has err "0, 90, 180, 270"
}

configuration_is_the_start() {
    ready
    printf '[camera]\nrotation=90\n[state]\ndirectory=there\n' >config
    mkdir elsewhere
    cd elsewhere || return
    expect 0 "$run" --config ../config --duration 1
    # Beside the configuration; and the analysis picture stands upright.
    [ -s ../there/parameters.conf ]
    has out "(270,480) (810,480) (810,1440) (270,1440)"
}

unwritable_state_is_told() {
    ready
    touch file
    expect 1 "$run" --state file/state --duration 0.5
    has err "cannot write the state folder $PWD/file/state"
}

missing_package_without_network_is_told() {
    [ "$(id -u)" = 0 ] || skip "only root installs packages without sudo"
    stand_in dpkg-query <<<'exit 1'
    stand_in apt-get <<<'echo "E: Could not connect"; exit 100'
    expect 1 "$run"
    has err "could not be installed"
    has err "g++"
    has err "Check the network"
    has_not err libgtest-dev
}

missing_root_is_told() {
    [ "$(id -u)" = 0 ] || skip "only root can become somebody without sudo"
    stand_in dpkg-query <<<'exit 1'
    stand_in sudo <<<'exit 1'
    chmod 755 "$work" . bin
    setpriv --reuid 65534 --regid 65534 --clear-groups test -x "$run" || skip "the tree is not open to others"
    expect 1 setpriv --reuid 65534 --regid 65534 --clear-groups env TMPDIR=/tmp "$run"
    has err "Installing Debian packages needs root"
}

another_owners_tree_is_told() {
    [ "$(id -u)" = 0 ] || skip "only root can become somebody else"
    setpriv --reuid 65534 --regid 65534 --clear-groups test -x "$run" || skip "the tree is not open to others"
    expect 1 setpriv --reuid 65534 --regid 65534 --clear-groups env TMPDIR=/tmp "$run"
    has err "cannot write $root/build/release"
}

# shows_markers OPTION...: a run with the source tells of markers inside an area that is the whole picture.
shows_markers() {
    rm -rf state
    start --state state --set Detection10x=0 --set Detection10y=0 \
        --set Detection11x=1920 --set Detection11y=0 --set Detection12x=1920 --set Detection12y=1080 \
        --set Detection13x=0 --set Detection13y=1080 "$@"
    until_in out "markers inside area 1: "
    kill -TERM "$run_pid"
    finished 0
}

photo_as_source() {
    ready
    test_data images/ubq_tag1_5x5.png
    mkdir "with blanks"
    cp "$data" "with blanks/a photo.png"
    shows_markers --source "with blanks/a photo.png"
    shows_markers --source "file://$PWD/with%20blanks/a%20photo.png"
}

folder_of_photos_as_source() {
    ready
    test_data images
    mkdir photos
    cp "$data"/walk_cam0_0*.jpg photos
    shows_markers --source photos --set SelectedDictionary=4x4
}

video_as_source() {
    ready
    test_data video/handheld_4x4.avi
    shows_markers --source "$data" --set SelectedDictionary=4x4
}

network_camera_as_source() {
    local server=$root/build/release/tests/commands/serve_photo pid status=0
    ready
    test_data images/ubq_tag1_5x5.png
    [ -x "$server" ] || skip "the test programs are not built"
    "$server" "$data" >address &
    pid=$!
    until_in address rtsp
    (shows_markers --source "$(cat address)") || status=$?
    kill "$pid"
    return "$status"
}

unreachable_network_camera_is_told() {
    ready
    # Nothing listens on port 1.
    expect 1 "$run" --source rtsp://somebody:secret@127.0.0.1:1/live --duration 30 --state state
    [ "$(stat -c %a state/hostcam.conf)" = 600 ]
    cat out err >both
    has both "127.0.0.1:1/live"
    has_not both secret
}

unusable_photo_is_told() {
    ready
    echo "no picture" >broken.png
    expect 1 "$run" --source broken.png --duration 30
    cat out err >both
    has both "$PWD/broken.png"
}

case_of "run: the built-in scene tells its story within 40 seconds" story_of_the_built_in_scene
case_of "run: --stage-times ends in a table" stage_times_end_in_a_table
case_of "run: a later start calls neither apt nor CMake nor sudo" later_start_installs_and_configures_nothing
case_of "run: works from any folder, by a link, and with an empty environment" works_from_any_folder_by_any_path
case_of "run: parameters of one run are read by the next" parameters_are_read_by_the_next_run
case_of "run: factory settings are 39 zeros and no analysis" factory_settings
case_of "run: SIGTERM and SIGHUP stop everything with status 0" stops_by_signal
case_of "run: Ctrl-C stops everything with status 0" stops_by_ctrl_c
case_of "run: the program does not outlive a killed run" kill_of_run_ends_the_program
case_of "run: a signal stops the build too" stop_while_it_builds
case_of "run: a second run at the same time is refused" second_run_at_the_same_time_is_refused
case_of "run: a program that is killed is a failure" killed_program_is_a_failure
case_of "run: a wrong configuration names key, value and what is allowed" \
    wrong_configuration_names_key_value_and_what_is_allowed
case_of "run: a configuration is what the run starts from" configuration_is_the_start
case_of "run: a state folder that cannot be written is told" unwritable_state_is_told
case_of "run: a missing package without network is told" missing_package_without_network_is_told
case_of "run: missing root rights are told" missing_root_is_told
case_of "run: a tree of another owner is told" another_owners_tree_is_told
case_of "run: a photo is a source" photo_as_source
case_of "run: a folder of photos is a source" folder_of_photos_as_source
case_of "run: a video is a source" video_as_source
case_of "run: a network camera is a source" network_camera_as_source
case_of "run: a network camera that cannot be reached is told, without its password" \
    unreachable_network_camera_is_told
case_of "run: a photo that is none is told" unusable_photo_is_told
