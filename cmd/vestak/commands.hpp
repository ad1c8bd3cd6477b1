#pragma once
// The six command records. The command line fills the option fields; the
// runner stores the two writers and the run's output policy into the
// run-time fields of every record before it runs the chosen one. A caller
// that builds a record itself may leave the policy absent: the command
// then builds its own over its two writers (format "auto", no options).
//
// Note: inside a record's member functions the name `output` is the
// run-time field; spell the package as `vestak::output` there.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/output/policy.hpp"
#include "internal/output/progress.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/writer.hpp"

namespace vestak::gh {
class RESTClient;
}
namespace vestak::social {
class LiveFetcher;
}

namespace vestak::cmd {

/// The run-time fields every command record ends with.
struct CommandRuntime {
  /// Where reports go (nullptr: the process's standard output).
  platform::Writer* stdoutWriter = nullptr;
  /// Where progress and warnings go (nullptr: the process's standard error).
  platform::Writer* stderrWriter = nullptr;
  /// The run's output policy; absent when the record was built by hand.
  std::optional<vestak::output::Policy> output;

  /// The run's policy, or a default one over the record's writers.
  vestak::output::Policy PolicyOrDefault() const;
  /// The writers, with the process streams standing in for absent ones.
  platform::Writer& Stdout() const;
  platform::Writer& Stderr() const;
};

/// `vestak fit <path>`: creates a new project with a default configuration.
struct FitCmd : CommandRuntime {
  std::string Path;
  std::string License = "BlueOak-1.0.0";
  /// Absent differs from empty: an empty description is written as such.
  std::optional<std::string> Description;

  Error Run();
};

/// `vestak alter`: applies the configuration to the current project.
struct AlterCmd : CommandRuntime {
  bool Recut = false;
  bool AdoptWiki = false;
  bool LocalOnly = false;
  /// Every --path entry, split at commas, in order.
  std::vector<std::string> Path;
  std::string Directory;

  Error Run();
};

/// `vestak baste`: previews what alter would do.
struct BasteCmd : CommandRuntime {
  Error Run();
};

/// `vestak measure`: assesses health files and configuration alignment.
struct MeasureCmd : CommandRuntime {
  Error Run();
};

/// `vestak docket`: shows the GitHub login and repository context.
struct DocketCmd : CommandRuntime {
  /// A GitHub REST client to use; absent: the command makes its own.
  std::shared_ptr<gh::RESTClient> client;

  Error Run();
};

/// `vestak social`: generates themed SVG cards and README marker blocks.
struct SocialCmd : CommandRuntime {
  bool Static = false;
  bool Live = false;
  std::string OutputDir;
  bool UpdateReadme = false;
  std::string AssetsSHA;
  bool DryRun = false;
  /// The project directory; empty means the working directory.
  std::string dir;
  /// The live-data fetcher to use; absent: built when --live needs one.
  std::shared_ptr<social::LiveFetcher> fetcher;

  Error Run();
};

/// One progress event of a command's one stage (empty item, no counts).
vestak::output::StageEvent CommandStageEvent(std::string_view id, std::string_view label, std::string_view phase,
                                             Error err = Error());

}  // namespace vestak::cmd
