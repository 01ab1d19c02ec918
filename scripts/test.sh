#!/usr/bin/env bash
# Installs what is missing, builds the tree and runs the whole test suite.
# Usage: scripts/test.sh [preset ...]   (default: the run CI makes, in the mode below)
#
# Without presets the mode follows the processors this run may use (nproc counts those of the
# affinity mask, so taskset narrows it): with 4 or more, the default (GCC) and the sanitizer
# trees each build everything and run the suite; with fewer, where that takes longer than CI
# allows, the default tree builds only what an installation carries (ob_shipped: it still proves
# that the shipped code builds warning-free with GCC) and the suite runs once, in the sanitizer
# tree. The thread-sanitizer programs and the fuzz runs follow in both modes.
# ORBENTA_CI_MODE=full or ORBENTA_CI_MODE=small forces a mode.
set -euo pipefail
cd "$(dirname "$0")/.."

# OMP_NUM_THREADS and OMP_THREAD_LIMIT would change what nproc prints.
processors=$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)
mode=${ORBENTA_CI_MODE:-}
if [ -z "${mode}" ]; then
  if [ "${processors}" -lt 4 ]; then mode=small; else mode=full; fi
fi
case "${mode}" in
  full | small) ;;
  *) echo "ORBENTA_CI_MODE must be full or small, not '${mode}'" >&2; exit 2 ;;
esac
if [ $# -gt 0 ]; then
  echo "presets named: $* (${processors} processors)"
elif [ "${mode}" = small ]; then
  echo "small machine: suite under the sanitizers only (${processors} processors)"
else
  echo "full run: the suite in the default and the sanitizer trees (${processors} processors)"
fi

bash scripts/install-deps.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default asan)

# Two test processes more than the machine has processors: a fixed count either idles a big
# machine or overloads a small one, and most tests spend part of their time waiting on a database
# engine, a mail server or a helper program, during which a two-processor machine would idle.
CTEST_PARALLEL_LEVEL=$((processors + 2))
export CTEST_PARALLEL_LEVEL

# The tests run under eatmydata (one of the test packages), which makes the disk syncs of the
# processes it starts return at once: the program keeps its database engine's forced writes, so
# every commit waits on the disk, which on the tests' scratch databases cost a sixth of the
# suite's processor time and half its wall time. What a test judges never depends on a sync: a
# killed process's writes stay in the page cache, and the machine is not switched off mid-test.

# A failed test's output, as that run wrote it, is printed once more at the very end, where a log
# cut to its tail keeps it (ctest records every test's output in LastTest.log).
# The tests' scratch folders (databases, mail spools, installations) lie in a temporary folder of
# the phase's own, removed when it ends, so that what a killed test left does not fill the disk
# for the next phase. Sticky and open to all as /tmp is (tests act as other users too), and with
# a short name: the sockets that tests make below it must fit in a socket address.
run_ctest() {
  local preset=$1 status=0 scratch
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/ci.XXXXXX")
  chmod 1777 "${scratch}"
  TMPDIR="${scratch}" QT_QPA_PLATFORM=offscreen eatmydata ctest --preset "${preset}" || status=$?
  rm -rf "${scratch}"
  if [ "${status}" -ne 0 ]; then
    echo "== ${preset}: output of the failed tests"
    awk '/^[0-9]+\/[0-9]+ Testing: /{block=""; keep=0}
         {block=block $0 "\n"}
         /^Test (Failed|Timeout)|^Test .*[Ff]ailed|^Test Not Run/{keep=1}
         / end time: /{if (keep) printf "%s", block; block=""; keep=0}' \
      "build/${preset}/Testing/Temporary/LastTest.log" || true
  fi
  return "${status}"
}

# Each step's start time, so that a log shows where a run spends its time.
phase() { echo "== $* ($(date -u +%H:%M:%S))"; }

# A build that stops for want of disk space or memory says so only in the middle of its log.
build() { cmake --build --preset "$@" || { df -h . /tmp; free -m; exit 1; }; }

# The default tree of a small machine: what an installation carries, which installs as it stands
# into a scratch prefix (the install line's needs, without the test programs).
build_shipped() {
  phase "preset default: the shipped targets"
  cmake --preset default
  build default --target ob_shipped
  local prefix
  prefix=$(mktemp -d)
  cmake --install build/default --prefix "${prefix}" >/dev/null
  rm -rf "${prefix}"
}

if [ $# -eq 0 ] && [ "${mode}" = small ]; then
  build_shipped
  presets=(asan)
fi
for preset in "${presets[@]}"; do
  phase "preset ${preset}"
  cmake --preset "${preset}"
  build "${preset}"
  phase "tests ${preset}"
  run_ctest "${preset}"
done

# The clinic-wide image list frees thumbnails on a thread of its own while the list paints them:
# its test program also runs under ThreadSanitizer, and so do the remote-object protocol's (reading
# and writing threads under every connection); only these, to keep the run short. Qt and
# Firebird are not built with the sanitizer: memory calls made inside them are left alone, as their
# own atomics are invisible to it, and the deadlock detector is off because the Firebird engine
# holds more locks at once than it can track.
# This compiler's ThreadSanitizer runtime expects its shadow memory at fixed addresses, which the
# kernel's address-space randomisation can already have given to the program ("ThreadSanitizer
# failed to allocate ... bytes", errno 12); the program therefore runs without randomisation
# (setarch -R), the remedy its makers give for runtimes of this age.
run_tsan() {
  phase tsan
  cmake --preset tsan
  cmake --build --preset tsan --target viewer_clinic_tests remoting_tests mxsensremote_poller_tests \
    cloud_secondopinion_tests capture_video_tests mxsenshamamatsu_cmos_tests
  TSAN_OPTIONS="detect_deadlocks=0 ignore_noninstrumented_modules=1 halt_on_error=1" QT_QPA_PLATFORM=offscreen \
    eatmydata setarch "$(uname -m)" -R ./build/tsan/viewer/lists/viewer_clinic_tests
  TSAN_OPTIONS="halt_on_error=1" eatmydata setarch "$(uname -m)" -R ./build/tsan/remoting/remoting_tests
  TSAN_OPTIONS="detect_deadlocks=0 ignore_noninstrumented_modules=1 halt_on_error=1" QT_QPA_PLATFORM=offscreen \
    eatmydata setarch "$(uname -m)" -R ./build/tsan/plugins/xray_modules/MxSensRemote/mxsensremote_poller_tests
  # The cloud-analysis link's steps on its worker thread, handed back to the main thread.
  TSAN_OPTIONS="detect_deadlocks=0 ignore_noninstrumented_modules=1 halt_on_error=1" QT_QPA_PLATFORM=offscreen \
    eatmydata setarch "$(uname -m)" -R ./build/tsan/cloud/secondopinion/cloud_secondopinion_tests
  # The camera's capture thread handing frames to the one-shot grabber and the video window.
  TSAN_OPTIONS="detect_deadlocks=0 ignore_noninstrumented_modules=1 halt_on_error=1" QT_QPA_PLATFORM=offscreen \
    eatmydata setarch "$(uname -m)" -R ./build/tsan/capture/video/capture_video_tests
  # The CMOS sensor's acquisition thread handing its image to the main thread's timer.
  TSAN_OPTIONS="detect_deadlocks=0 ignore_noninstrumented_modules=1 halt_on_error=1" QT_QPA_PLATFORM=offscreen \
    eatmydata setarch "$(uname -m)" -R ./build/tsan/plugins/xray_modules/MxSensHamamatsu/mxsenshamamatsu_cmos_tests
}
[ $# -gt 0 ] || run_tsan

# A short fixed run of every libFuzzer target over its seed corpus (the full run only). New
# inputs go to a scratch folder, so the committed corpus stays as it is.
# Each entry: <target>:<corpus folder in fuzz/corpus>[:<runs>] (20000 runs unless given: a
# target that starts a helper program per input, or a database, gets fewer). The HD Photo
# decoding target replays its corpus only: libjxr itself does not survive damaged files (which is
# why the program runs it in a helper), so new inputs find its own faults within seconds.
fuzzers=(
  fuzz_video_frame:video_frame:10000
  fuzz_input_devices:input_devices:10000
  fuzz_dicom_image_loader:dicom_image
  fuzz_dicom_reader:dicom
  fuzz_dib_filter_processor:dib_filter_processor
  fuzz_field_stream:field_stream
  fuzz_merge_journal:merge_journal
  fuzz_transport_package:transport_package
  fuzz_received_mail:received_mail:5000
  fuzz_email_address_book:email_address_book
  fuzz_email_options:email_options
  fuzz_xdb_records:xdb_records:2000
  fuzz_send_recipients:send_recipients
  fuzz_camera_server_replies:camera_server_replies
  fuzz_mjpeg_stream:mjpeg_stream
  fuzz_foreign_image:foreign_image
  fuzz_image_values:image_values
  fuzz_still_image_pipeline:still_image_pipeline:5000
  fuzz_annotation_editing:annotation_editing:5000
  fuzz_metafile:metafile:300
  fuzz_emf_to_svg:emf_to_svg
  fuzz_hdphoto_decoder:hdphoto_decoder:0
  fuzz_paradox_table:paradox_table
  fuzz_paradox_blob:paradox_blob
  fuzz_persistent_values:persistent_values
  fuzz_remoting_command:remoting_command
  fuzz_replication_value_maps:replication_value_maps
  fuzz_replication_server_requests:replication_server_requests
  fuzz_replication_server_objects:replication_server_objects
  fuzz_program_settings:program_settings:3000
  fuzz_settings_readers:settings_readers
  fuzz_small_formats:small_formats
  fuzz_stored_settings:stored_settings
  fuzz_tiff_loader:tiff
  fuzz_image_data_load:image_data:2000
  fuzz_image_file_import:image_file_import:3000
  fuzz_hand_over:hand_over
  fuzz_e2vio_records:e2vio_records
  fuzz_gip_image_record:gip_image_record
  fuzz_rsvhd_records:rsvhd_records
  fuzz_e2v_ccd:e2v_ccd
  fuzz_map2w_info:map2w_info
  fuzz_vistascan_easy_files:vistascan_easy_files
  fuzz_sidiin_output:sidiin_output
  fuzz_slida_mailbox:slida_mailbox
  fuzz_morita_image_info:morita_image_info
  fuzz_ct_unpack:ct_unpack:2000
  fuzz_kodak_ct_files:kodak_ct_files:3000
  fuzz_ct_dicom_file:ct_dicom_file:3000
  fuzz_viewer_open_command:viewer_open_command
  fuzz_dtxsync_log:dtxsync_log
  fuzz_ez3di_save:ez3di_save
  fuzz_tiff_stack_description:tiff_stack_description
  fuzz_tiff_stack_convert:tiff_stack_convert:2000
  fuzz_ct_split:ct_split:3000
  fuzz_scanora_rows:scanora_rows:3000
  fuzz_romexis_row:romexis_row
  fuzz_trophy_responses:trophy_responses
  fuzz_trophy_output_reload:trophy_output:5000
  fuzz_twain_transfer:twain_transfer
  fuzz_foot_pedal:foot_pedal
  fuzz_firebird_rows:firebird_rows:500
  fuzz_mssql_rows:mssql_rows:5000
  fuzz_image_file_load:image_file_load:5000
  fuzz_role_config:role_config
  fuzz_role_texts:role_texts
  fuzz_device_settings:device_settings
  fuzz_stored_image_convert:stored_image_convert:2000
  fuzz_admin_lists:admin_lists
  fuzz_small_tools:small_tools
  fuzz_bitmap_file:bitmap_file
  fuzz_raw_image_file:raw_image_file
  fuzz_scale_factors:scale_factors:5000
  fuzz_dragged_image:dragged_image
  fuzz_path_history:path_history
  fuzz_dropped_images:dropped_images
  fuzz_implant_file:implant_file
  fuzz_tooth_select_settings:tooth_select_settings
  fuzz_hotkey_shortcut:hotkey_shortcut
  fuzz_file_database:file_database
  fuzz_quick_guide:quick_guide
  fuzz_patient_sync_file:patient_sync_file
  fuzz_link_command:link_command
  fuzz_cdr_exam:cdr_exam
  fuzz_letter_template:letter_template
  fuzz_ioscan_inputs:ioscan_inputs
  fuzz_three_shape_replies:three_shape_replies
  fuzz_vdds_params:vdds_params
  fuzz_zip_archive:zip_archive:5000
  fuzz_xray_server_db:xray_server_db:1000
  fuzz_db_version_text:db_version_text
  fuzz_external_image_names:external_image_names
  fuzz_image_file_journal:image_file_journal
  fuzz_sql_batches:sql_batches
  fuzz_upgrade_protocol:upgrade_protocol
  fuzz_driver_setup_command_line:driver_setup_command_line
  fuzz_plugin_note:plugin_note
  fuzz_pe_string:pe_string
  fuzz_tooth_status:tooth_status
  fuzz_xray_module_config:xray_module_config
  fuzz_progeny_sdk_records:progeny_sdk_records:3000
  fuzz_mps4_message:mps4_message
  fuzz_mx_modules_cache:mx_modules_cache
  fuzz_inform_config:inform_config
  fuzz_image_sequences:image_sequences
  fuzz_xray_scopes:xray_scopes
  fuzz_toolbar_buttons:toolbar_buttons
  fuzz_replication_client_config:replication_client_config
  fuzz_xyz_raw_image:xyz_raw_image
  fuzz_vistascan_records:vistascan_records:5000
  fuzz_vistascan_param_sets:vistascan_param_sets
  fuzz_image_devices:image_devices
  fuzz_device_library_replies:device_library_replies
  fuzz_sivision_device_list:sivision_device_list
  fuzz_dsd_raw_image:dsd_raw_image:5000
  fuzz_dsd_params:dsd_params
  fuzz_dsd_image_data:dsd_image_data:5000
  fuzz_vatech_tag_dicom:vatech_tag_dicom
  fuzz_vsp_records:vsp_records
  fuzz_rayscan_files:rayscan_files
  fuzz_vadav_records:vadav_records
  fuzz_conexio_image:conexio_image:5000
  fuzz_cr3_image:cr3_image
  fuzz_hamamatsu_tiff:hamamatsu_tiff
  fuzz_hamamatsu_cmos_frame:hamamatsu_cmos_frame:1000
  fuzz_ajat_received_dib:ajat_received_dib:5000
  fuzz_trophy_processed_bitmap:trophy_processed_bitmap
  fuzz_ion_snapshot:ion_snapshot:500
  fuzz_nnt_scan_configs:nnt_scan_configs
  fuzz_remote_xray:remote_xray
  fuzz_instance_files:instance_files:1000
  fuzz_replication_service_settings:replication_service_settings:5000
  fuzz_mx_modules_refresh:mx_modules_refresh:1000
  fuzz_prefilters_settings:prefilters_settings
  fuzz_mps4_driver:mps4_driver:1000
  fuzz_replication_client_replies:replication_client_replies
  fuzz_sensor_module_settings:sensor_module_settings
  fuzz_ct_2d_import:ct_2d_import:5000
  fuzz_stored_binding_texts:stored_binding_texts
  fuzz_json_member_reader:json_member_reader
  fuzz_second_opinion_replies:second_opinion_replies
  fuzz_bson_reader:bson_reader
  fuzz_so_response_cache:so_response_cache
  fuzz_inference_replies:inference_replies
  fuzz_rovuduze_replies:rovuduze_replies
  fuzz_program_links:program_links
)
# The run's memory limits fail a reader that allocates beyond what the pixel gate allows: one
# allocation beyond 256 MiB or a process beyond 1.5 GiB. The targets lower the gate to 64 MiB
# (fuzz/FuzzPixelLimit.cpp): inputs are at most 64 KiB, but JPEG's arithmetic coding lawfully
# declares a flat 16000 x 16000 image in 128 bytes, so under the program's own limit (gigabytes)
# such inputs would stop the run without being faults. Leaks inside libraries that are not ours to
# free are suppressed as in the sanitizer preset's tests.
run_one_fuzzer() {
  local entry=$1 scratch=$2 target corpus runs
  IFS=: read -r target corpus runs <<<"${entry}"
  mkdir -p "${scratch}/${corpus}"
  if ! LSAN_OPTIONS="suppressions=${PWD}/cmake/lsan-suppressions.txt" \
      eatmydata ./build/asan/fuzz/"${target}" -runs="${runs:-20000}" -max_len=65536 -malloc_limit_mb=256 \
      -rss_limit_mb=1536 -artifact_prefix="${scratch}/${target}-" "${scratch}/${corpus}" \
      "fuzz/corpus/${corpus}" >"${scratch}/${target}.log" 2>&1; then
    echo "== fuzz: ${target} failed"
    cat "${scratch}/${target}.log"
    return 1
  fi
  echo "fuzz: ${target}: $(grep -aEo 'Done [0-9]+ runs in [0-9]+ second' "${scratch}/${target}.log" | tail -n 1)"
}
# The targets are built in the sanitizer tree, whose compile flags carry the fuzzer's coverage
# instrumentation. They run as many at a time as the machine has processors (at most six: each
# may take 1.5 GiB); a target's output is printed only when it fails.
run_fuzzers() {
  phase fuzz
  local scratch status=0 jobs
  jobs=$(nproc)
  [ "${jobs}" -le 6 ] || jobs=6
  scratch=$(mktemp -d)
  export -f run_one_fuzzer
  printf '%s\n' "${fuzzers[@]}" |
    xargs -P "${jobs}" -I{} bash -c 'run_one_fuzzer "$1" "$2"' _ {} "${scratch}" || status=$?
  rm -rf "${scratch}"
  return "${status}"
}
[ $# -gt 0 ] || run_fuzzers
phase done
