// The differences between the three programs. Exactly one settings object is
// linked into each program (app/settings.cpp, compiled once per version);
// every other file asks these fields and never a version name.
#pragma once

namespace ground {

struct version_settings {
  const char* program_name;       // "brantel47b", printed in the program line and the help
  const char* version_tag;        // "47b", printed in the help banner
  bool split_growth;              // term rows grow one block per call, with the older messages
  bool always_list_norm_branches; // print norm_branch_list after every walk, whatever the bits
  bool rational_form;             // the t 4096 output form exists
  bool old_help;                  // the shorter help text without the rational-form lines
};

extern const version_settings settings;

}  // namespace ground
