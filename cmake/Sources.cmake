# Every source file, listed by hand so that a stray .cc is never built
# unseen: tests/tools/sources_listed_test.sh fails on a file under src/,
# tests/ or tools/paf_gen/ that is not named here, and on a name here
# that no file has. Paths are from the top of the source tree.

# The core library, by folder (a layer each, lowest first).
set(VORTANELLE_CORE_SOURCES
  src/base/ascii_case.cc
  src/base/status.cc
  src/files/confined_file_system.cc
  src/files/file_system.cc
  src/files/memory_file_system.cc
  src/files/record_blocks.cc
  src/console/buffered_terminal.cc
  src/console/console.cc
  src/console/key_decoder.cc
  src/console/line_editor.cc
  src/console/piped_input.cc
  src/console/plain_console.cc
  src/console/screen_model.cc
  src/console/screen_rules.cc
  src/console/text_wrap.cc
  src/console/virtual_console.cc
  src/paf/code_page.cc
  src/paf/database_check.cc
  src/paf/merge_reason.cc
  src/paf/name_field.cc
  src/paf/name_tree.cc
  src/paf/old_name_file.cc
  src/paf/records.cc
  src/places/classify_place.cc
  src/places/county_terms.cc
  src/places/postal_codes.cc
  src/places/state_names.cc
  src/commit/commit_internal.cc
  src/commit/commit_plan.cc
  src/commit/pending_list.cc
  src/commit/commit.cc
  src/commit/recovery.cc
  src/commit/work_files.cc
  src/rebuild/change_log.cc
  src/rebuild/pass_rules.cc
  src/rebuild/passes.cc
  src/rebuild/place_edits.cc
  src/rebuild/rebuild.cc
  src/rebuild/run_clock.cc
  src/rebuild/start_checks.cc
  src/dialogue/data_path.cc
  src/dialogue/option_menu.cc
  src/dialogue/start_screens.cc
  src/run/batch_run.cc
  src/run/check_database.cc
  src/run/command_line.cc
  src/run/dry_run.cc
  src/run/look_first.cc
  src/run/program.cc
  src/run/undo.cc)

# Its POSIX forms.
set(VORTANELLE_CORE_SOURCES_POSIX
  src/base/program_arguments_posix.cc
  src/base/run_platform_posix.cc
  src/files/directory_lock_posix.cc
  src/files/file_rights_posix.cc
  src/files/file_system_posix.cc
  src/files/rename_posix.cc
  src/console/standard_streams_posix.cc
  src/console/stop_signals_posix.cc
  src/console/terminal_console_posix.cc
  src/dialogue/data_path_posix.cc)

# Its Windows forms.
set(VORTANELLE_CORE_SOURCES_WINDOWS
  src/base/program_arguments_windows.cc
  src/base/run_platform_windows.cc
  src/base/windows_support_windows.cc
  src/files/file_system_windows.cc
  src/console/standard_streams_windows.cc
  src/console/stop_signals_windows.cc
  src/console/terminal_console_windows.cc
  src/console/windows_console_windows.cc
  src/dialogue/data_path_windows.cc)

# Unit tests, beside what they test.
set(VORTANELLE_UNIT_TESTS
  src/base/ascii_case_test.cc
  src/base/lead_sort_test.cc
  src/base/status_test.cc
  src/files/confined_file_system_test.cc
  src/files/file_system_test.cc
  src/files/forwarding_file_system_test.cc
  src/files/record_blocks_test.cc
  src/files/platform_file_system_test.cc
  src/console/buffered_terminal_test.cc
  src/console/key_decoder_test.cc
  src/console/line_editor_test.cc
  src/console/piped_input_test.cc
  src/console/plain_console_test.cc
  src/console/screen_rules_test.cc
  src/console/standard_streams_test.cc
  src/console/text_wrap_test.cc
  src/paf/code_page_test.cc
  src/paf/database_check_test.cc
  src/paf/merge_reason_test.cc
  src/paf/name_tree_test.cc
  src/paf/old_name_file_test.cc
  src/paf/records_test.cc
  src/places/classify_place_test.cc
  src/places/county_terms_test.cc
  src/places/postal_codes_test.cc
  src/places/state_names_test.cc
  src/commit/checksum_test.cc
  src/commit/commit_plan_test.cc
  src/commit/commit_test.cc
  src/commit/recovery_test.cc
  src/commit/work_files_test.cc
  src/rebuild/change_log_test.cc
  src/rebuild/pass_rules_test.cc
  src/rebuild/place_edits_test.cc
  src/rebuild/rebuild_test.cc
  src/rebuild/run_clock_test.cc
  src/dialogue/data_path_test.cc
  src/dialogue/option_menu_test.cc
  src/dialogue/start_screens_test.cc
  src/run/batch_run_test.cc
  src/run/check_database_test.cc
  src/run/command_line_test.cc
  src/run/dry_run_test.cc
  src/run/program_test.cc
  src/run/undo_choice_test.cc
  src/run/undo_test.cc)

set(VORTANELLE_UNIT_TESTS_POSIX
  src/base/run_platform_posix_test.cc
  src/files/directory_lock_posix_test.cc
  src/files/directory_posix_test.cc
  src/files/file_rights_posix_test.cc
  src/files/file_system_posix_test.cc
  src/files/rename_posix_test.cc
  src/console/terminal_console_posix_test.cc
  src/dialogue/data_path_posix_test.cc)

set(VORTANELLE_UNIT_TESTS_WINDOWS
  src/base/run_platform_windows_test.cc
  src/base/windows_support_windows_test.cc
  src/console/terminal_console_windows_test.cc
  src/console/windows_console_windows_test.cc
  src/dialogue/data_path_windows_test.cc)

# The shared test doubles and helpers. Those that start the built binaries are in
# VORTANELLE_BINARY_TEST_SUPPORT: the cross-built Windows tests leave them out.
set(VORTANELLE_TEST_SUPPORT
  tests/support/ansi_screen.cc
  tests/support/console_script.cc
  tests/support/fault_file_system.cc
  tests/support/fixed_time.cc
  tests/support/paf_fixture.cc
  tests/support/run_choices.cc
  tests/support/screen_text.cc
  tests/support/temp_dir.cc
  tests/support/test_directory.cc
  tests/support/walked_tree.cc)
set(VORTANELLE_BINARY_TEST_SUPPORT
  tests/support/binary_run.cc
  tests/support/directory_state.cc
  tests/support/pty_session.cc)

set(VORTANELLE_TEST_SUPPORT_POSIX
  tests/support/as_user_posix.cc
  tests/support/entry_rights_posix.cc
  tests/support/lock_holder_posix.cc)

# Tests that start the built binaries, or read the built docs: not in the
# cross-built Windows tests.
set(VORTANELLE_BINARY_TESTS
  tests/docs/man_page_test.cc
  tests/docs/release_test.cc
  tests/e2e/bad_input_e2e_test.cc
  tests/e2e/batch_e2e_test.cc
  tests/e2e/change_log_e2e_test.cc
  tests/e2e/check_e2e_test.cc
  tests/e2e/concurrent_runs_e2e_test.cc
  tests/e2e/crash_e2e_test.cc
  tests/e2e/place_edits_e2e_test.cc
  tests/e2e/sample_runs_e2e_test.cc
  tests/e2e/start_failures_e2e_test.cc
  tests/e2e/terminal_e2e_test.cc
  tests/e2e/undo_list_e2e_test.cc
  tests/e2e/vortanelle_e2e_test.cc
  tests/rebuild/passes_test.cc
  tests/run/durable_order_test.cc
  tests/run/fault_injection_test.cc
  tests/run/found_faults_test.cc
  tests/tools/baseline_rebuild_test.cc
  tests/tools/durable_copy_test.cc
  tests/tools/paf_gen_test.cc)

set(VORTANELLE_BINARY_TESTS_POSIX
  tests/e2e/file_size_limit_e2e_posix_test.cc
  tests/e2e/kept_rights_e2e_posix_test.cc
  tests/e2e/limits_e2e_posix_test.cc
  tests/e2e/lock_holder_e2e_posix_test.cc
  tests/e2e/report_file_e2e_posix_test.cc
  tests/e2e/swapped_folder_e2e_posix_test.cc
  tests/run/private_modes_posix_test.cc
  tests/run/swapped_directory_posix_test.cc
  tests/run/swapped_folder_posix_test.cc)

# The generator of sample and benchmark databases.
set(VORTANELLE_PAF_GEN_SOURCES
  tools/paf_gen/draft.cc
  tools/paf_gen/files.cc
  tools/paf_gen/main.cc
  tools/paf_gen/numbering.cc
  tools/paf_gen/options.cc
  tools/paf_gen/sample.cc
  tools/paf_gen/synthetic.cc)
