/*
 * Builds the text of the help pages from the CLI11 definitions, so the pages follow the declared
 * options. HelpText collects titled sections of two-column rows, one set for the program itself
 * and another for a single command. The render function then sizes the left column over all
 * sections together, wraps the right one and joins the text.
 */
#include "cmd/vestak/help.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

namespace vestak::cmd {

namespace {

constexpr size_t kHelpWidth = 80;
constexpr size_t kMaxLeftColumn = 30;

using Row = std::pair<std::string, std::string>;

struct Section {
  std::string title;
  std::vector<Row> rows;
};

// Breaks at spaces only and collapses runs of them. With width 10, "one two three" gives "one two"
// and "three", since 7 + 1 + 5 exceeds 10. A word longer than the width is kept whole on a line of
// its own. Widths are counted in bytes.
std::vector<std::string> wrapWords(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = text.find_first_not_of(' ', pos);
    if (start == std::string_view::npos) break;
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(start, end - start);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    pos = end;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string optionLeft(const ::CLI::Option& opt) {
  std::string left;
  const auto& shorts = opt.get_snames();
  const auto& longs = opt.get_lnames();
  if (!shorts.empty()) {
    left = "-" + shorts.front();
    if (!longs.empty()) left += ", ";
  } else {
    // Four spaces take the place of "-h, ", so long names line up whether or not there is a short
    // one.
    left = "    ";
  }
  if (!longs.empty()) left += "--" + longs.front();
  // Switches take no value, so they get no "=TYPE" part.
  if (opt.get_items_expected_max() > 0 && !opt.get_type_name().empty()) {
    left += "=" + opt.get_type_name();
  }
  return left;
}

// Appends the notes in one pair of brackets, for example "(one of: auto, plain; default: auto)".
// The allowed values are looked up by CLI11's name for the option, dashes included, so the map's
// keys must be written like "--format".
std::string optionRight(const ::CLI::Option& opt, const HelpAllowedValues& allowed) {
  std::string right = opt.get_description();
  std::string extra;
  if (auto it = allowed.find(opt.get_name()); it != allowed.end()) {
    extra = "one of:";
    for (size_t i = 0; i < it->second.size(); ++i) extra += (i ? ", " : " ") + it->second[i];
  }
  if (!opt.get_default_str().empty()) {
    if (!extra.empty()) extra += "; ";
    extra += "default: " + opt.get_default_str();
  }
  if (!extra.empty()) right += " (" + extra + ")";
  return right;
}

bool isSwitchOrValue(const ::CLI::Option* opt) { return !opt->get_positional(); }

// Each argument brings its own leading space, so the result can be appended directly to a command
// name and is empty for a command without arguments.
std::string usageArguments(const ::CLI::App& cmd) {
  std::string out;
  for (const ::CLI::Option* opt : cmd.get_options()) {
    if (!opt->get_positional()) continue;
    out += " <" + opt->get_name() + ">";
  }
  return out;
}

std::string render(const std::string& usage, const std::string& description,
                   const std::vector<Section>& sections, const std::string& footer) {
  size_t left = 0;
  for (const Section& s : sections) {
    // Rows longer than the limit count as 30, so one long option cannot push every description to
    // the right.
    for (const Row& r : s.rows) left = std::max(left, std::min(r.first.size(), kMaxLeftColumn));
  }
  const size_t column = 2 + left + 4;
  // The column is at most 2 + 30 + 4 = 36, which leaves at least 44 for the text. The floor of 20
  // matters only if the constants above change.
  const size_t rightWidth = kHelpWidth > column + 20 ? kHelpWidth - column : 20;

  std::string out = "Usage: " + usage + "\n\n" + description + "\n";
  for (const Section& s : sections) {
    if (s.rows.empty()) continue;
    out += "\n" + s.title + ":\n";
    for (const Row& r : s.rows) {
      std::string line = "  " + r.first;
      std::vector<std::string> wrapped = wrapWords(r.second, rightWidth);
      if (wrapped.empty()) {
        out += line + "\n";
        continue;
      }
      size_t i = 0;
      // A left part that reaches the column gets its own line and the description starts below it.
      // With the column at 36, a left part of 33 characters still shares its line, while one of 34
      // does not.
      if (line.size() < column) {
        line.append(column - line.size(), ' ');
        line += wrapped[0];
        i = 1;
      }
      out += line + "\n";
      for (; i < wrapped.size(); ++i) out += std::string(column, ' ') + wrapped[i] + "\n";
    }
  }
  if (!footer.empty()) out += "\n" + footer + "\n";
  return out;
}

}  // namespace

std::string HelpText(const ::CLI::App& root, const ::CLI::App& command, const HelpAllowedValues& allowed) {
  const std::string program = root.get_name();
  std::vector<Section> sections;
  // Compared by address: passing the root as the command asks for the program's own page.
  if (&command == &root) {
    Section flags{"Flags", {}};
    for (const ::CLI::Option* opt : root.get_options(isSwitchOrValue)) {
      flags.rows.emplace_back(optionLeft(*opt), optionRight(*opt, allowed));
    }
    Section commands{"Commands", {}};
    // The filter that accepts everything is needed, because CLI11's get_subcommands without one
    // returns only the subcommands found while parsing.
    for (const ::CLI::App* sub : root.get_subcommands([](const ::CLI::App*) { return true; })) {
      commands.rows.emplace_back(sub->get_name() + usageArguments(*sub), sub->get_description());
    }
    sections.push_back(std::move(flags));
    sections.push_back(std::move(commands));
    return render(program + " <command> [flags]", root.get_description(), sections,
                  "Run \"" + program + " <command> --help\" for more information on a command.");
  }

  Section arguments{"Arguments", {}};
  for (const ::CLI::Option* opt : command.get_options()) {
    if (opt->get_positional()) arguments.rows.emplace_back("<" + opt->get_name() + ">", opt->get_description());
  }
  // A section may stay empty here, for instance for a command without arguments; render leaves out
  // its title.
  Section flags{"Flags", {}};
  for (const ::CLI::Option* opt : command.get_options(isSwitchOrValue)) {
    flags.rows.emplace_back(optionLeft(*opt), optionRight(*opt, allowed));
  }
  Section global{"Global flags", {}};
  const ::CLI::Option* rootHelp = root.get_help_ptr();
  for (const ::CLI::Option* opt : root.get_options(isSwitchOrValue)) {
    // Only the root's own help flag is dropped from the global list. A help flag that belongs to
    // the command appears under its Flags.
    if (opt == rootHelp) continue;
    global.rows.emplace_back(optionLeft(*opt), optionRight(*opt, allowed));
  }
  sections.push_back(std::move(arguments));
  sections.push_back(std::move(flags));
  sections.push_back(std::move(global));
  return render(program + " " + command.get_name() + usageArguments(command) + " [flags]",
                command.get_description(), sections, "");
}

}  // namespace vestak::cmd
