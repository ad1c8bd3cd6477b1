/*
 * Turns an argument list into one command run and an exit status. Run first calls
 * ParseCommandLine, which binds a CLI11 parser to the fields of a CLI record, and stops there if
 * help, the version or a rejection was already written. Otherwise PrepareCommands puts the writers
 * and the output policy into the command records, and the record named by the parse is run.
 * Rejected lines get the help on the output writer and a message on the error writer, while a
 * failed command gets the message alone. Both messages pass through WriteErrorLine.
 */
#include "cmd/vestak/run.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include <CLI/CLI.hpp>

#include "cmd/vestak/help.hpp"
#include "internal/output/policy.hpp"
#include "internal/platform/quote.hpp"
#include "internal/termtext/escape.hpp"

namespace vestak::cmd {

namespace {

constexpr std::string_view kDescription = "Bespoke project templates for GitHub repositories.";

const std::vector<std::string> kFormats = {"auto", "plain"};
const std::vector<std::string> kColors = {"auto", "always", "never"};

// The same vectors feed the help text and checkAllowed, so the values shown and the values
// accepted cannot drift apart.
const HelpAllowedValues& allowedValues() {
  static const HelpAllowedValues values = {{"--format", kFormats}, {"--color", kColors}};
  return values;
}

// The parser over one CLI record, with the handles the checks after a
// parse need.
struct Parser {
  // The options registered in it hold references to the CLI record and to descriptionValue, so
  // both must stay at their addresses while it parses. Keeping the Parser on the heap keeps
  // descriptionValue in place when the pointer is moved.
  std::unique_ptr<::CLI::App> app;
  ::CLI::Option* description = nullptr;
  // Receives the text first; it reaches the record only when the option was really given, which
  // keeps an absent description apart from an empty one.
  std::string descriptionValue;
};

std::unique_ptr<Parser> buildParser(CLI& cli) {
  auto p = std::make_unique<Parser>();
  p->app = std::make_unique<::CLI::App>(std::string(kDescription), std::string(kProgramName));
  ::CLI::App& app = *p->app;
  app.set_help_flag("-h,--help", "Show context-sensitive help.");
  // Unknown arguments are collected, not thrown, so that the rejection can
  // name the first one; options of the program may follow the command.
  app.allow_extras();
  // CLI11 subcommands copy this setting, allow_extras and the help flag from their parent when
  // they are created, so all three must be set before the first add_subcommand.
  app.fallthrough();

  app.set_version_flag("--version", std::string(kVersion), "Show version.");
  // default_str only sets the default shown in the help; the effective one is the field's
  // initialiser in the record, so the two must be changed together. TakeLast lets a repeated
  // option override the earlier one, where CLI11 would otherwise reject the repetition.
  app.add_option("--format", cli.Format, "Output format: auto for concise reports, plain for legacy rows.")
      ->type_name("FORMAT")
      ->default_str("auto")
      ->multi_option_policy(::CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--color", cli.Color, "Colour policy for capable terminals. Redirected output has no colour.")
      ->type_name("WHEN")
      ->default_str("auto")
      ->multi_option_policy(::CLI::MultiOptionPolicy::TakeLast);
  app.add_flag("--verbose", cli.Verbose, "Show every result and its details.");
  app.add_flag("--quiet", cli.Quiet, "Print totals and essential attention or verification steps.");
  app.add_flag("--no-progress", cli.NoProgress, "Disable live progress.");

  ::CLI::App* fit = app.add_subcommand("fit", "Create a new project with default configuration.");
  fit->add_option("path", cli.Fit.Path, "Project directory to create.")->required()->type_name("<path>");
  fit->add_option("--license", cli.Fit.License, "Licence identifier.")
      ->type_name("STRING")
      ->default_str("BlueOak-1.0.0")
      ->multi_option_policy(::CLI::MultiOptionPolicy::TakeLast);
  p->description = fit->add_option("--description", p->descriptionValue, "Repository description.")
                       ->type_name("STRING")
                       ->multi_option_policy(::CLI::MultiOptionPolicy::TakeLast);

  ::CLI::App* alter = app.add_subcommand("alter", "Apply swatch templates to the current project.");
  alter->add_flag("--recut", cli.Alter.Recut,
                  "Overwrite existing first-fit swatches and merge missing .vestak.yml defaults (never swatches "
                  "and the licence stay untouched).");
  alter->add_flag("--adopt-wiki", cli.Alter.AdoptWiki,
                  "No longer required: alter imports an existing wiki automatically. Accepted for compatibility "
                  "and has no effect.");
  alter->add_flag("--local-only", cli.Alter.LocalOnly,
                  "Refresh only explicitly selected existing owned files without authentication or network "
                  "access.");
  // Each --path takes one argument, which is split at commas: "--path a,b --path=c" yields a, b,
  // c. Without allow_extra_args(false) a vector option would also swallow the plain arguments that
  // follow it.
  alter->add_option("--path", cli.Alter.Path,
                    "Existing owned destination to refresh (repeatable; requires --local-only).")
      ->type_name("PATH")
      ->delimiter(',')
      ->allow_extra_args(false);
  alter->add_option("--directory", cli.Alter.Directory, "Project directory (requires --local-only).")
      ->type_name("STRING")
      ->multi_option_policy(::CLI::MultiOptionPolicy::TakeLast);

  app.add_subcommand("baste", "Preview what alter would do without making any changes.");
  app.add_subcommand("measure", "Assess project health files and configuration alignment.");
  app.add_subcommand("docket", "Display GitHub authentication state and repository context.");

  ::CLI::App* social = app.add_subcommand("social", "Generate themed social SVG assets and update README markers.");
  social->add_flag("--static", cli.Social.Static, "Generate static social SVGs (default when --live is not set).");
  social->add_flag("--live", cli.Social.Live, "Generate live social SVGs using GitHub and community APIs.");
  social->add_option("--output-dir", cli.Social.OutputDir, "Override the SVG output directory.")
      ->type_name("STRING")
      ->multi_option_policy(::CLI::MultiOptionPolicy::TakeLast);
  social->add_flag("--update-readme", cli.Social.UpdateReadme,
                   "Update existing vestak:social marker blocks in README.md.");
  social->add_option("--assets-sha", cli.Social.AssetsSHA,
                     "Commit SHA of the live assets branch for commit-pinned URLs in README.md.")
      ->type_name("STRING")
      ->multi_option_policy(::CLI::MultiOptionPolicy::TakeLast);
  social->add_flag("--dry-run", cli.Social.DryRun, "Preview planned files without writing.");

  // Exactly one command: none raises RequiredError, and a second name is left over, so "measure
  // alter" is rejected as the unexpected argument alter.
  app.require_subcommand(1);
  return p;
}

// The command being parsed: the chosen command, or the program itself.
const ::CLI::App& currentCommand(const ::CLI::App& app) {
  // Without a filter CLI11 returns only the subcommands met in the parse, in contrast to the
  // filtered call in expectedCommands.
  auto subs = app.get_subcommands();
  return subs.empty() ? app : *subs.front();
}

std::string quotedNames(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += platform::Quote(names[i]);
  }
  return out;
}

// The first argument that the grammar does not hold, as a rejection.
std::optional<std::string> extrasMessage(const ::CLI::App& app) {
  // The flag makes the search include the leftovers of the chosen command, not just those of the
  // program.
  std::vector<std::string> extras = app.remaining(true);
  // The parser keeps the "--" that ends the options among the leftovers;
  // it is no argument of its own.
  if (auto it = std::find(extras.begin(), extras.end(), "--"); it != extras.end()) extras.erase(it);
  if (extras.empty()) return std::nullopt;
  const std::string& first = extras.front();
  // A lone "-" counts as an argument, not a flag. For long flags the value is cut off, so
  // "--bogus=1" is reported as "--bogus".
  if (first.size() > 1 && first[0] == '-') {
    std::string name = first;
    if (name.starts_with("--")) {
      size_t eq = name.find('=');
      if (eq != std::string::npos) name.resize(eq);
    }
    return "unknown flag " + name;
  }
  return "unexpected argument " + first;
}

std::string expectedCommands(const ::CLI::App& app) {
  std::vector<std::string> names;
  // Passing a filter, even one that accepts everything, makes CLI11 list the registered commands
  // instead of the parsed ones, of which there are none when this message is needed.
  for (const ::CLI::App* sub : app.get_subcommands([](const ::CLI::App*) { return true; })) {
    names.push_back(sub->get_name());
  }
  return "expected one of " + quotedNames(names);
}

// Required positional arguments of the command being parsed that got no
// value, as "<name>" texts.
std::vector<std::string> missingPositionals(const ::CLI::App& cmd) {
  std::vector<std::string> missing;
  for (const ::CLI::Option* opt : cmd.get_options()) {
    if (opt->get_positional() && opt->get_required() && opt->count() == 0) {
      missing.push_back("<" + opt->get_name() + ">");
    }
  }
  return missing;
}

// The option named at the start of a parser message ("--format: ...").
std::string optionNameOf(const std::string& what) {
  // "--format: ..." gives "--format". Text without a colon, or whose lead does not begin with a
  // dash, gives an empty string, and the caller falls back to the parser's own wording.
  size_t colon = what.find(':');
  if (colon == std::string::npos) return std::string();
  std::string name = what.substr(0, colon);
  if (!name.starts_with("-")) return std::string();
  return name;
}

// Picks the message by the most telling cause. Leftover arguments come first because they often
// explain the exception: "bogus" alone raises RequiredError for the missing command, yet the user
// should read "unexpected argument bogus". Cases that match none of the known forms end with the
// parser's text, its first letter in lower case.
std::string rejectionMessage(const ::CLI::App& app, const ::CLI::ParseError& e) {
  if (auto extra = extrasMessage(app)) return *extra;
  if (dynamic_cast<const ::CLI::RequiredError*>(&e) != nullptr) {
    if (app.get_subcommands().empty()) return expectedCommands(app);
    std::vector<std::string> missing = missingPositionals(currentCommand(app));
    if (!missing.empty()) {
      std::string joined;
      for (size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) joined += " ";
        joined += missing[i];
      }
      return "missing positional arguments " + joined;
    }
  }
  if (dynamic_cast<const ::CLI::ArgumentMismatch*>(&e) != nullptr) {
    std::string name = optionNameOf(e.what());
    if (!name.empty()) return "missing value for " + name;
  }
  if (dynamic_cast<const ::CLI::ConversionError*>(&e) != nullptr) {
    // The parser's text reads "Could not convert: NAME = VALUE".
    std::string what = e.what();
    constexpr std::string_view kLead = "Could not convert: ";
    size_t eq = what.find(" = ");
    // For "Could not convert: --verbose = maybe" the name is what stands between the lead and " =
    // ", and the value starts three characters after eq. The last condition demands a name of at
    // least one character; other shapes fall through to the general message.
    if (what.starts_with(kLead) && eq != std::string::npos && eq > kLead.size()) {
      std::string name = what.substr(kLead.size(), eq - kLead.size());
      return "invalid value " + platform::Quote(what.substr(eq + 3)) + " for " + name;
    }
  }
  std::string msg = e.what();
  // tolower is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char.
  if (!msg.empty()) msg[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(msg[0])));
  return msg;
}

std::optional<std::string> checkAllowed(std::string_view flag, const std::string& value,
                                        const std::vector<std::string>& allowed) {
  // The comparison is exact, so "Plain" is refused although "plain" is allowed.
  if (std::find(allowed.begin(), allowed.end(), value) != allowed.end()) return std::nullopt;
  std::string list;
  for (size_t i = 0; i < allowed.size(); ++i) {
    if (i > 0) list += ",";
    list += platform::Quote(allowed[i]);
  }
  return std::string(flag) + " must be one of " + list + " but got " + platform::Quote(value);
}

// Writes the help of the command reached so far, or of the program if none was, then an empty
// line, then the error line to the other writer. The status is passed through so that callers can
// end with a single assignment.
int reject(const ::CLI::App& app, const std::string& message, platform::Writer& out, platform::Writer& err,
           int status) {
  (void)out.Write(HelpText(app, currentCommand(app), allowedValues()));
  (void)out.Write("\n");
  WriteErrorLine(err, message);
  return status;
}

}  // namespace

void WriteErrorLine(platform::Writer& err, std::string_view message) {
  // Stripping the line ends first keeps the loop below from adding an indented empty line for a
  // final line feed.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.remove_suffix(1);
  }
  const std::string prefix = std::string(kProgramName) + ": error: ";
  const std::string indent(prefix.size(), ' ');
  std::string text;
  bool first = true;
  // Runs at least once, so an empty message still yields the prefix. Each piece is escaped
  // separately, which leaves the line feeds between pieces as real breaks.
  while (true) {
    size_t nl = message.find('\n');
    text += first ? prefix : indent;
    text += termtext::EscapeControlText(message.substr(0, nl));
    text += '\n';
    first = false;
    if (nl == std::string_view::npos) break;
    message.remove_prefix(nl + 1);
  }
  (void)err.Write(text);
}

int StatusOf(const Error& err) {
  if (!err) return kStatusOK;
  // Codes outside the range become 1. An error carrying 0 must not look like success, and neither
  // must 256, of which a POSIX parent would see only the low eight bits, again 0.
  if (auto code = err.ExitCode(); code && *code >= 1 && *code <= 255) return *code;
  return kStatusFailure;
}

ParseOutcome ParseCommandLine(const std::vector<std::string>& args, platform::Writer& out,
                              platform::Writer& err) {
  ParseOutcome outcome;
  CLI& cli = outcome.cli;
  std::unique_ptr<Parser> parser;
  try {
    parser = buildParser(cli);
  } catch (const ::CLI::Error& e) {
    // The grammar is fixed; a parser that cannot be built is a programming error.
    WriteErrorLine(err, std::string("building the command line: ") + e.what());
    // No ParseOutcome could describe this state, so the process ends here instead of returning a
    // status.
    std::abort();
  }
  ::CLI::App& app = *parser->app;

  // CLI11's vector overload of parse takes the arguments from the back, so they must be handed
  // over in reverse order.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    // The version and help exceptions derive from ParseError, and ParseError from Error. The
    // handlers must therefore run from the special to the general, or a request for help would be
    // rejected with the usage status.
    app.parse(reversed);
  } catch (const ::CLI::CallForVersion&) {
    cli.Version = true;
    (void)out.Write(std::string(kVersion) + "\n");
    outcome.status = kStatusOK;
    return outcome;
  } catch (const ::CLI::CallForHelp&) {
    (void)out.Write(HelpText(app, currentCommand(app), allowedValues()));
    outcome.status = kStatusOK;
    return outcome;
  } catch (const ::CLI::CallForAllHelp&) {
    (void)out.Write(HelpText(app, currentCommand(app), allowedValues()));
    outcome.status = kStatusOK;
    return outcome;
  } catch (const ::CLI::ParseError& e) {
    outcome.status = reject(app, rejectionMessage(app, e), out, err, kStatusUsage);
    return outcome;
  } catch (const ::CLI::Error& e) {
    // A failure after the arguments were read (defaults, callbacks).
    outcome.status = reject(app, e.what(), out, err, kStatusFailure);
    return outcome;
  }

  // Because extras are collected, a parse can succeed with arguments left over; this check is what
  // rejects them. It precedes the value checks, so an unknown argument is reported before a bad
  // --format, and that before a bad --color.
  if (auto extra = extrasMessage(app)) {
    outcome.status = reject(app, *extra, out, err, kStatusUsage);
    return outcome;
  }
  if (auto bad = checkAllowed("--format", cli.Format, kFormats)) {
    outcome.status = reject(app, *bad, out, err, kStatusUsage);
    return outcome;
  }
  if (auto bad = checkAllowed("--color", cli.Color, kColors)) {
    outcome.status = reject(app, *bad, out, err, kStatusUsage);
    return outcome;
  }
  // count tells "not given" from "given as an empty string"; the value alone could not.
  if (parser->description->count() > 0) cli.Fit.Description = parser->descriptionValue;
  cli.Command = currentCommand(app).get_name();
  return outcome;
}

void PrepareCommands(CLI& cli, platform::Writer& out, platform::Writer& err) {
  // The policy and the records keep the addresses of the writers, so both writers must outlive the
  // commands' run. All six records are filled, whichever command was chosen.
  vestak::output::Policy policy = vestak::output::Policy::New(
      &out, &err, cli.Format,
      {vestak::output::WithColor(cli.Color), vestak::output::WithVerbose(cli.Verbose),
       vestak::output::WithQuiet(cli.Quiet), vestak::output::WithNoProgress(cli.NoProgress)});
  CommandRuntime* records[] = {&cli.Fit, &cli.Alter, &cli.Baste, &cli.Measure, &cli.Docket, &cli.Social};
  for (CommandRuntime* r : records) {
    r->stdoutWriter = &out;
    r->stderrWriter = &err;
    r->output = policy;
  }
}

int Run(const std::vector<std::string>& args, platform::Writer& out, platform::Writer& err) {
  ParseOutcome parsed = ParseCommandLine(args, out, err);
  // A set status means the text for the user has already been written, so nothing more may be
  // printed.
  if (parsed.status) return *parsed.status;
  CLI& cli = parsed.cli;

  PrepareCommands(cli, out, err);

  Error runErr;
  if (cli.Command == "fit") {
    runErr = cli.Fit.Run();
  } else if (cli.Command == "alter") {
    runErr = cli.Alter.Run();
  } else if (cli.Command == "baste") {
    runErr = cli.Baste.Run();
  } else if (cli.Command == "measure") {
    runErr = cli.Measure.Run();
  } else if (cli.Command == "docket") {
    runErr = cli.Docket.Run();
  } else if (cli.Command == "social") {
    runErr = cli.Social.Run();
  } else {
    // Reached when a command is registered in buildParser but has no branch here, so a new command
    // needs both, and a place in PrepareCommands as well.
    runErr = Error::New("unknown command " + platform::Quote(cli.Command));
  }
  if (runErr) {
    WriteErrorLine(err, runErr.Message());
    return StatusOf(runErr);
  }
  return kStatusOK;
}

}  // namespace vestak::cmd
