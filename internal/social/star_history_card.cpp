/*
 * Draws the star history as an animated SVG chart, in a dark and a light variant.
 * RenderStarHistory sorts the points and decides between the chart and the call-to-action card.
 * For the chart, points become pixel coordinates, then a smooth path, then timed stops along it,
 * and renderStarHistoryVariant writes them as keyframes and shapes. The animations share a 14
 * second loop, so their percentages are one clock: the line is drawn until 14%, the star rests at
 * its tip until 84%, then it flies off while the chart collapses.
 */
#include <algorithm>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "internal/platform/text.hpp"
#include "internal/social/card_drawing.hpp"
#include "internal/social/live_cards.hpp"

namespace vestak::social {

namespace {

// The plot area in SVG units. kWidth must stay kRight - kLeft and kBaseline must stay kTop +
// kHeight. The grid lines, badge and date labels also use written-out numbers such as 64.0, 804
// and 258, so moving the plot means changing those as well.
constexpr double kLeft = 64, kRight = 804, kWidth = 740, kTop = 66, kHeight = 170, kBaseline = 236;
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Both shapes are centred on 0,0 so that scaling a particle leaves its centre in place.
constexpr const char* kSparklePath = "M0 -4.8L1.3 -1.3L4.8 0L1.3 1.3L0 4.8L-1.3 1.3L-4.8 0L-1.3 -1.3Z";
constexpr const char* kStarPath =
    "M0 -4.6L1.2 -1.65L4.38 -1.42L1.93 0.63L2.7 3.72L0 2L-2.7 3.72L-1.93 0.63L-4.38 -1.42L-1.2 -1.65Z";

struct chartXY {
  double x, y;
};
// A moment of the climb: `pct` is the position in the loop, `progress` the share of the line's
// length drawn by then, and `pt` the place on the line at that length.
struct starClimbStop {
  double pct, progress;
  chartXY pt;
};
struct starSwoopStop {
  double pct, x, y;
};
// One particle shed during the flight. It is born at x,y, drifts by dx,dy from there, and grows
// and fades between the three percentages.
struct cometTrailParticle {
  double x, y, dx, dy, startPct, peakPct, endPct, peakScale;
  std::string kind, color;
};

std::string f1(double v) { return formatOneDecimal(v); }
std::string f2(double v) { return formatTwoDecimals(v); }

// Takes the clock's count as seconds since the epoch, so sysTime must have a resolution of one
// second. Converting to UTC keeps the labels the same whatever the machine's time zone is.
std::tm utcTm(sysTime t) {
  time_t secs = static_cast<time_t>(t.time_since_epoch().count());
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return tm;
}

}  // namespace

std::string monthYear(sysTime t) {
  std::tm tm = utcTm(t);
  return fmt::format("{} {:04d}", kMonths[tm.tm_mon], tm.tm_year + 1900);
}

namespace {

// Eases the climb in two pieces that meet at x 0.78 with the value 0.86: a slow start that speeds
// up, then a settling end. Halfway through the first piece, x 0.39 gives about 0.24. The early
// returns pin both ends and keep pow away from negative bases.
double starClimbProgress(double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  if (x < 0.78) return 0.86 * std::pow(x / 0.78, 1.85);
  return 0.86 + 0.14 * (1 - std::pow(1 - (x - 0.78) / 0.22, 3.2));
}

// Walks the sampled line by length and returns steps + 1 stops spread evenly over the first 14% of
// the loop. With 28 steps, stop 14 sits at 7% and has covered about 38% of the length. Needs at
// least two samples and a positive step count; `total` receives the full length.
std::vector<starClimbStop> sampleClimbStops(const std::vector<chartXY>& samples, int steps, double& total) {
  std::vector<double> cum(samples.size(), 0);
  for (size_t i = 1; i < samples.size(); ++i) {
    cum[i] = cum[i - 1] + std::hypot(samples[i].x - samples[i - 1].x, samples[i].y - samples[i - 1].y);
  }
  total = cum.back();
  std::vector<starClimbStop> out;
  for (int i = 0; i <= steps; ++i) {
    double pct = 14.0 * i / steps, progress = starClimbProgress(static_cast<double>(i) / steps);
    chartXY pt = samples.front();
    // The last stop is set directly, so rounding can't leave the star short of the line's end.
    if (i == steps) {
      pt = samples.back();
      pct = 14;
      progress = 1;
    } else if (i > 0) {
      double d = progress * total;
      // Finds the first segment that ends at or beyond distance d, then interpolates inside it. A
      // zero-length segment, left by repeated points, uses its start instead of dividing by zero.
      size_t seg = 1;
      while (seg + 1 < samples.size() && cum[seg] < d) ++seg;
      double len = cum[seg] - cum[seg - 1];
      double f = len > 0 ? (d - cum[seg - 1]) / len : 0;
      pt = {samples[seg - 1].x + f * (samples[seg].x - samples[seg - 1].x),
            samples[seg - 1].y + f * (samples[seg].y - samples[seg - 1].y)};
    }
    out.push_back(starClimbStop{pct, progress, pt});
  }
  return out;
}

// Turns points into pixels, with y growing downward. Negative counts are taken as zero and counts
// above the axis are held at the top: 90 stars on an axis of 120 give 66 + 170 * 0.25 = 108.5.
// `points` must be sorted and not empty, and axisMax must be positive.
std::vector<chartXY> mapStarCoords(const std::vector<StarPoint>& points, int64_t axisMax) {
  auto yOf = [&](int64_t stars) {
    double s = static_cast<double>(std::max<int64_t>(0, stars));
    double ratio = std::min(1.0, s / static_cast<double>(axisMax));
    return kTop + kHeight * (1 - ratio);
  };
  std::vector<chartXY> out;
  // A single point becomes a flat line over the full width, so later steps can rely on at least
  // two coordinates.
  if (points.size() == 1) {
    double y = yOf(points[0].Stars);
    return {{kLeft, y}, {kRight, y}};
  }
  // x follows the dates. When all points share one moment there is no span to divide by, so they
  // are spaced evenly by index: three points land at 64, 434 and 804.
  double span = static_cast<double>((points.back().Date - points.front().Date).count());
  for (size_t i = 0; i < points.size(); ++i) {
    double x = span > 0 ? kLeft + kWidth * static_cast<double>((points[i].Date - points.front().Date).count()) / span
                        : kLeft + kWidth * static_cast<double>(i) / static_cast<double>(points.size() - 1);
    out.push_back({x, yOf(points[i].Stars)});
  }
  return out;
}

struct chartPaths {
  std::string line, area;
  std::vector<starClimbStop> stops;
  double L = 1;
};

// Builds the line, the filled area and the climb stops. Each inner point is the control point of a
// quadratic curve that ends halfway to the next point, so the curve bends towards inner points
// without having to touch them. For x values 64, 434 and 804 it curves to 619 and then runs
// straight to 804.
chartPaths buildSmoothChartPaths(const std::vector<chartXY>& c) {
  chartPaths out;
  out.line = fmt::format("M {} {}", f1(c[0].x), f1(c[0].y));
  std::vector<chartXY> samples = {c[0]};
  if (c.size() == 2) {
    out.line += fmt::format(" L {} {}", f1(c[1].x), f1(c[1].y));
    samples.push_back(c[1]);
  } else {
    chartXY start = c[0];
    for (size_t i = 1; i + 1 < c.size(); ++i) {
      chartXY ctrl = c[i], end{(c[i].x + c[i + 1].x) / 2, (c[i].y + c[i + 1].y) / 2};
      out.line += fmt::format(" Q {} {} {} {}", f1(ctrl.x), f1(ctrl.y), f1(end.x), f1(end.y));
      // Sixteen samples approximate each curve for measuring. k starts at 1 because the curve's
      // start is already in the list as the end of the previous one.
      for (int k = 1; k <= 16; ++k) {
        double t = k / 16.0, u = 1 - t;
        samples.push_back({u * u * start.x + 2 * u * t * ctrl.x + t * t * end.x,
                           u * u * start.y + 2 * u * t * ctrl.y + t * t * end.y});
      }
      start = end;
    }
    out.line += fmt::format(" L {} {}", f1(c.back().x), f1(c.back().y));
    samples.push_back(c.back());
  }
  // The area follows the same line, then drops to the baseline and closes back under the first
  // point.
  out.area = fmt::format("{} L {} {} L {} {} Z", out.line, f1(c.back().x), f1(kBaseline), f1(c.front().x), f1(kBaseline));
  double total = 0;
  out.stops = sampleClimbStops(samples, 28, total);
  // L serves as both dash length and starting offset in the style rules; the minimum of 1 keeps
  // the dash from being zero.
  out.L = std::max(1.0, std::ceil(total));
  return out;
}

struct dateTick {
  double x;
  std::string label;
};

// Labels the date axis. Spans under 7776000 seconds, which is 90 days, show day and month; longer
// ones show month and year.
std::vector<dateTick> buildDateTicks(sysTime first, sysTime last) {
  auto span = last - first;
  bool shortSpan = span.count() < 7776000;
  auto label = [&](sysTime t) {
    std::tm tm = utcTm(t);
    return shortSpan ? fmt::format("{:02d} {}", tm.tm_mday, kMonths[tm.tm_mon])
                     : fmt::format("{} {:04d}", kMonths[tm.tm_mon], tm.tm_year + 1900);
  };
  // Without a span the quarters would coincide, so the one date is printed at both ends, matching
  // the flat line of a single point.
  if (span.count() <= 0) return {{kLeft, label(first)}, {kRight, label(last)}};
  std::vector<dateTick> out;
  for (int i = 0; i < 5; ++i) {
    // Ticks stand at quarters of the time span, at x 64, 249, 434, 619 and 804; the fifth offset
    // is the whole span, so it names the last date.
    auto offset = std::chrono::seconds(static_cast<int64_t>(static_cast<double>(span.count()) * i / 4));
    out.push_back({kLeft + kWidth * i / 4, label(first + offset)});
  }
  return out;
}

// Samples the star's exit as a cubic curve from the line's tip to -75,-36, outside the card at the
// upper left. Time runs evenly from 84% to 97.5%, while the exponent 1.55 makes the star start
// slowly and speed up. Callers rely on there being exactly 14 stops.
std::vector<starSwoopStop> buildStarSwoopStops(double x0, double y0, double midY) {
  std::vector<starSwoopStop> out;
  const double p1x = x0 - 10, p1y = midY + 26, p2x = x0 - 180, p2y = midY + 12, p3x = -75, p3y = -36;
  for (int i = 0; i < 14; ++i) {
    double u = i / 13.0, t = std::pow(u, 1.55), v = 1 - t;
    double x = v * v * v * x0 + 3 * v * v * t * p1x + 3 * v * t * t * p2x + t * t * t * p3x;
    double y = v * v * v * y0 + 3 * v * v * t * p1y + 3 * v * t * t * p2y + t * t * t * p3y;
    out.push_back({84 + 13.5 * u, x, y});
  }
  return out;
}

// Gives the position at loop percentage p and a unit vector pointing back along the path, against
// the flight. Values of p outside the stops are held at the nearest end by the clamp.
void sampleStarSwoop(const std::vector<starSwoopStop>& s, double p, double& x, double& y, double& tx, double& ty) {
  int k = 12;
  for (int i = 0; i <= 12; ++i) {
    if (p <= s[i + 1].pct) {
      k = i;
      break;
    }
  }
  double span = s[k + 1].pct - s[k].pct;
  double f = span == 0 ? 0 : std::clamp((p - s[k].pct) / span, 0.0, 1.0);
  x = s[k].x + f * (s[k + 1].x - s[k].x);
  y = s[k].y + f * (s[k + 1].y - s[k].y);
  // Subtracting the next stop from the current one makes the direction point backwards. Two equal
  // stops have no direction, so 1,0 stands in and the division by zero is avoided.
  double dx = s[k].x - s[k + 1].x, dy = s[k].y - s[k + 1].y, len = std::hypot(dx, dy);
  if (len == 0) {
    tx = 1;
    ty = 0;
  } else {
    tx = dx / len;
    ty = dy / len;
  }
}

// `back` is the drift behind the star, `side` the drift across its path and `drop` an extra fall
// in pixels. `color` indexes the burst colours of the variant.
struct trailRow {
  double pct, back, side, drop, scale;
  const char* kind;
  int color;
};
// The percentages must stay between 84 and 97.5, the time of the flight, or particles would be
// born at a held end point.
constexpr trailRow kTrail[14] = {
    {87.8, 24, -17, 10, 0.85, "sparkle", 1}, {88.6, 28, 20, 12, 0.75, "dot", 0},   {89.3, 32, -24, 11, 1.05, "star", 2},
    {90.0, 30, 18, 13, 0.9, "sparkle", 3},   {90.7, 36, -27, 10, 0.7, "dot", 4},   {91.3, 34, 23, 11, 1.1, "star", 0},
    {91.9, 40, -19, 12, 0.95, "sparkle", 1}, {92.5, 35, 26, 14, 0.8, "dot", 2},    {93.1, 42, -22, 10, 1.0, "star", 3},
    {93.7, 38, 16, 12, 0.88, "sparkle", 4},  {94.3, 44, -28, 11, 1.15, "star", 0}, {94.9, 36, 21, 13, 0.72, "dot", 1},
    {95.4, 40, -18, 9, 0.95, "sparkle", 2},  {96.0, 34, 25, 10, 1.05, "star", 3},
};

// Offsets are measured from the tip of the line; start, peak and end are loop percentages.
struct sparkRow {
  double dx, dy, start, peak, end, scale;
  const char* kind;
  int color;
};
// No spark starts before 14%, when the star reaches the tip, and each dy is negative, so all of
// them fly upwards first.
constexpr sparkRow kSparks[14] = {
    {-18, -52, 14.0, 19.2, 25.0, 1.1, "star", 0},   {12, -48, 14.2, 19.0, 24.6, 1.0, "sparkle", 1},
    {-38, -44, 14.3, 19.8, 25.6, 0.95, "sparkle", 2}, {24, -36, 14.1, 18.8, 24.2, 0.85, "dot", 3},
    {-6, -56, 14.5, 20.0, 25.8, 1.05, "sparkle", 4}, {-52, -30, 14.6, 20.2, 25.5, 0.9, "star", 0},
    {19, -44, 14.8, 19.6, 25.0, 0.8, "star", 2},    {-26, -36, 14.4, 18.9, 24.0, 0.85, "dot", 1},
    {6, -38, 15.0, 19.8, 24.8, 0.95, "dot", 4},     {-44, -50, 15.1, 20.5, 26.0, 1.0, "sparkle", 3},
    {26, -24, 14.9, 19.2, 23.8, 0.9, "sparkle", 0}, {-12, -30, 15.3, 19.9, 24.5, 0.8, "dot", 2},
    {-32, -20, 15.2, 19.5, 24.2, 0.85, "star", 1},  {16, -54, 15.5, 20.8, 26.0, 1.05, "star", 4},
};

// Writes the particle around 0,0 and leaves placing to the caller. Any kind other than "dot" or
// "star" is drawn as the sparkle.
std::string writeSparkParticle(const std::string& cls, const std::string& color, const std::string& kind) {
  std::string shape = kind == "dot" ? R"~(<circle cx="0" cy="0" r="2.2"/>)~"
                                    : fmt::format(R"~(<path d="{}"/>)~", kind == "star" ? kStarPath : kSparklePath);
  return fmt::format(R"~(<g class="{}" fill="{}">{}</g>)~", cls, color, shape);
}

// Computes all geometry first, then writes definitions, keyframes, class rules and shapes in that
// order. `points` must be sorted and not empty. The same stops feed the line and the star, which
// keeps the star on the tip of the growing line.
std::string renderStarHistoryVariant(const std::vector<StarPoint>& points, int64_t maxStars, int64_t lastStars,
                                     const std::string& title, bool dark, const Palette& p) {
  int64_t A = niceAxisMax(maxStars);
  std::vector<chartXY> coords = mapStarCoords(points, A);
  chartPaths paths = buildSmoothChartPaths(coords);
  std::string range = formatStarDateRange(points.front().Date, points.back().Date);
  std::string badge = formatCount(lastStars) + " stars";
  // The badge width is estimated at 8.5 per byte plus 34 for icon and padding, with a minimum of
  // 106: nine characters give 77 + 34 = 111.
  int w = std::max(106, static_cast<int>(std::ceil(8.5 * static_cast<double>(badge.size()))) + 34);
  std::string badgeStroke = mixHex(p.Primary, p.MutedBorder, 0.45);
  double xe = coords.back().x, ye = coords.back().y;
  std::vector<starSwoopStop> swoop = buildStarSwoopStops(xe, ye, (kBaseline + ye) / 2);
  const std::string burst[5] = {"#facc15", "#fffbeb", "#fb923c", "#f472b6", p.Primary};
  // The comet tail keeps one fixed angle for the whole flight: the direction from the exit point
  // at -75,-36 back to stop 8, converted to degrees.
  double tailAngle = std::atan2(swoop[8].y + 36, swoop[8].x + 75) * 180 / M_PI;
  std::vector<cometTrailParticle> trail;
  for (const trailRow& r : kTrail) {
    double x, y, tx, ty;
    sampleStarSwoop(swoop, r.pct, x, y, tx, ty);
    // Combines the backward vector with its perpendicular. With a direction of 1,0 the first row
    // gives dx 24 and dy -17 + 10 = -7. The caps make late particles vanish in time: the last one,
    // born at 96.0, would end at 98.4 but stops at 98.2.
    trail.push_back({x, y, r.back * tx - r.side * ty, r.back * ty + r.side * tx + r.drop, r.pct,
                     std::min(r.pct + 0.6, 96.8), std::min(r.pct + 2.4, 98.2), r.scale, r.kind, burst[r.color]});
  }

  std::string out = svgOpen(840, 280, title, title + ": " + badge);
  out += "<defs>" + clipRect("star-clip", "0.5", "0.5", "839", "279", 14);
  out += fmt::format(
      R"~(<linearGradient id="star-area" x1="0" y1="0" x2="0" y2="1"><stop offset="0%" stop-color="{0}" stop-opacity="{1}"/><stop offset="100%" stop-color="{0}" stop-opacity="0"/></linearGradient>)~",
      p.Primary, dark ? "0.30" : "0.24");
  out += R"~(<linearGradient id="star-comet-glow" x1="0" y1="0" x2="1" y2="0"><stop offset="0%" stop-color="#facc15" stop-opacity="0.34"/><stop offset="45%" stop-color="#fb923c" stop-opacity="0.18"/><stop offset="100%" stop-color="#f472b6" stop-opacity="0"/></linearGradient>)~"
         R"~(<linearGradient id="star-comet-core" x1="0" y1="0" x2="1" y2="0"><stop offset="0%" stop-color="#fffbeb" stop-opacity="0.38"/><stop offset="55%" stop-color="#facc15" stop-opacity="0.20"/><stop offset="100%" stop-color="#facc15" stop-opacity="0"/></linearGradient>)~";
  out += "</defs><style>";
  out += textRule("sh-title", kSansStack, "15px", 700, p.Heading) + textRule("sh-range", kMonoStack, "11.5px", 400, p.Muted) +
         textRule("sh-axis", kMonoStack, "11px", 500, p.Muted) + textRule("sh-badge", kMonoStack, "12px", 600, p.Heading);
  // The line draws itself.
  out += fmt::format("@keyframes sh-line-loop{{0.00%{{stroke-dashoffset:{};opacity:0}}", f1(paths.L));
  // Stops 0 and 28 are written by hand around this loop, so it covers 1 to 27. A progress of 0.25
  // with L 800 gives an offset of 600, leaving a quarter visible.
  for (int i = 1; i <= 27; ++i) {
    out += fmt::format("{}%{{stroke-dashoffset:{};opacity:1}}", f2(paths.stops[i].pct),
                       f1((1 - paths.stops[i].progress) * paths.L));
  }
  out += "14.00%,98%{stroke-dashoffset:0;opacity:1}100%{stroke-dashoffset:0;opacity:0}}";
  // The area fades in during the climb. From 84%, the moment the star leaves, the chart is
  // squashed until it is flat at 93%, and it stays invisible until the loop restarts.
  out += "@keyframes sh-area-loop{0%,3%{opacity:0}14%,98%{opacity:1}100%{opacity:0}}"
         "@keyframes sh-collapse-loop{0%,84%{transform:scaleY(1);opacity:1;animation-timing-function:cubic-bezier(0.55,"
         "0.05,0.9,0.35)}93%{transform:scaleY(0);opacity:1}98%,100%{transform:scaleY(0);opacity:0}}";
  // The star rides the tip, rests, then swoops away.
  out += "@keyframes star-race{";
  for (int i = 0; i <= 27; ++i) {
    out += fmt::format("{}%{{transform:translate({}px,{}px);opacity:{}}}", f2(paths.stops[i].pct),
                       f1(paths.stops[i].pt.x), f1(paths.stops[i].pt.y), i == 0 ? "0" : "1");
  }
  // Holds the star at the tip from the end of the climb to the first swoop stop, which has the
  // same coordinates, so there is no jump.
  out += fmt::format("14.00%,{}%{{transform:translate({}px,{}px);opacity:1}}", f2(swoop[0].pct), f1(swoop[0].x),
                     f1(swoop[0].y));
  for (int i = 1; i <= 13; ++i) {
    out += fmt::format("{}%{{transform:translate({}px,{}px);opacity:1}}", f2(swoop[i].pct), f1(swoop[i].x), f1(swoop[i].y));
  }
  // The star fades out at its exit point. It is also transparent at 0%, so the jump back to the
  // start of the line is not seen.
  out += fmt::format("99%,100%{{transform:translate({}px,{}px);opacity:0}}}}", f1(swoop[13].x), f1(swoop[13].y));
  // The rest of the timing follows the same clock. The star turns once during the climb and spins
  // faster on the way out, the halo ring bursts just as the star arrives, and the tail shows only
  // from 88.5% to 99%.
  out += "@keyframes sh-star-spin-loop{0%{transform:rotate(0deg);animation-timing-function:cubic-bezier(0.32,0,0.72,0.25)}"
         "14%,84%{transform:rotate(360deg)}86.2%{transform:rotate(385deg)}88%{transform:rotate(430deg);animation-timing-"
         "function:cubic-bezier(0.42,0,0.85,0.28)}97.5%,100%{transform:rotate(1380deg)}}"
         "@keyframes sh-apex-loop{0%,13.5%{transform:scale(0.95)}14%{transform:scale(1)}16.5%{transform:scale(1.65)}20%{"
         "transform:scale(0.88)}24%{transform:scale(1)}36%{transform:scale(1.06)}48%{transform:scale(0.98)}60%{transform:"
         "scale(1.06)}72%{transform:scale(0.98)}84%{transform:scale(1)}86.2%{transform:scale(1.16)}88%{transform:scale(1.24)"
         "}93.5%{transform:scale(1.08)}97.5%,100%{transform:scale(0.95)}}"
         "@keyframes sh-halo-loop{0%,13.8%{transform:scale(0.3);opacity:0}15.2%{transform:scale(1.1);opacity:0.9}19%,100%{"
         "transform:scale(3.8);opacity:0}}"
         "@keyframes sh-comet-tail-loop{0%,88.5%{transform:scaleX(0.05);opacity:0}90.5%{transform:scaleX(0.85);opacity:0.9"
         "}94%{transform:scaleX(1.18);opacity:0.95}97.5%{transform:scaleX(1.05);opacity:0.85}99%,100%{transform:scaleX(0.2"
         ");opacity:0}}";
  // Each spark grows on its way to dx,dy, then drifts a quarter further sideways and falls 18
  // while shrinking. The first goes from -18,-52 to -22.5,-34.
  for (int k = 0; k < 14; ++k) {
    const sparkRow& s = kSparks[k];
    out += fmt::format(
        "@keyframes sh-sp{0}{{0%,{1}%{{transform:translate(0px,0px) scale(0);opacity:0;animation-timing-function:cubic-"
        "bezier(0.18,0.82,0.32,1)}}{2}%{{transform:translate({3}px,{4}px) scale({5});opacity:1;animation-timing-function:"
        "cubic-bezier(0.45,0.05,0.85,0.45)}}{6}%,100%{{transform:translate({7}px,{8}px) scale(0);opacity:0}}}}",
        k, f1(s.start), f1(s.peak), f1(s.dx), f1(s.dy), f2(s.scale), f1(s.end), f1(s.dx * 1.25), f1(s.dy + 18));
  }
  // A trail particle covers a quarter of its drift while it brightens and the rest while it fades.
  for (int k = 0; k < 14; ++k) {
    const cometTrailParticle& t = trail[k];
    out += fmt::format(
        "@keyframes sh-tr{0}{{0%,{1}%{{transform:translate(0px,0px) scale(0.2);opacity:0}}{2}%{{transform:translate({3}px,"
        "{4}px) scale({5});opacity:1}}{6}%,100%{{transform:translate({7}px,{8}px) scale(0);opacity:0}}}}",
        k, f2(t.startPct), f2(t.peakPct), f1(t.dx / 4), f1(t.dy / 4), f2(t.peakScale), f2(t.endPct), f1(t.dx), f1(t.dy));
  }
  // The origin lies on the baseline, so the chart sinks into its axis; with another origin it
  // would shrink towards a different height.
  out += fmt::format(".sh-collapse{{transform-origin:0px {}px;animation:sh-collapse-loop 14s linear infinite}}", f1(kBaseline));
  out += fmt::format(".sh-line{{stroke-dasharray:{0};stroke-dashoffset:{0};animation:sh-line-loop 14s linear infinite}}",
                     f1(paths.L));
  out += ".sh-area{opacity:0;animation:sh-area-loop 14s linear infinite}";
  out += fmt::format(".sh-star-pos{{transform:translate({}px,{}px);animation:star-race 14s linear infinite}}", f1(xe), f1(ye));
  out += ".sh-star-spin{animation:sh-star-spin-loop 14s linear infinite}.sh-apex{animation:sh-apex-loop 14s ease-in-out "
         "infinite}.sh-halo{transform:scale(0.3);opacity:0;animation:sh-halo-loop 14s ease-out infinite}.sh-comet-tail{"
         "transform-origin:0px 0px;opacity:0;animation:sh-comet-tail-loop 14s linear infinite}";
  for (int k = 0; k < 14; ++k) out += fmt::format(".sh-sp{0}{{opacity:0;animation:sh-sp{0} 14s linear infinite}}", k);
  for (int k = 0; k < 14; ++k) out += fmt::format(".sh-tr{0}{{opacity:0;animation:sh-tr{0} 14s ease-out infinite}}", k);
  // With motion switched off this leaves the finished chart: full line and area, the star at the
  // last point, and no halo, sparks, tail or trail.
  out += fmt::format(
      "@media (prefers-reduced-motion: reduce) {{ * {{ animation: none !important; }} .sh-collapse {{ transform: "
      "scaleY(1) !important; opacity: 1 !important; }} .sh-line {{ stroke-dashoffset: 0 !important; opacity: 1 "
      "!important; }} .sh-area, .sh-star-spin, .sh-apex {{ opacity: 1 !important; transform: none !important; }} "
      ".sh-star-pos {{ transform: translate({}px,{}px) !important; opacity: 1 !important; }} .sh-halo, .sh-sparkle, "
      ".sh-comet-tail, .sh-trail {{ opacity: 0 !important; }} }}</style>",
      f1(xe), f1(ye));

  out += fmt::format(R"~(<g clip-path="url(#star-clip)"><rect x="0" y="0" width="840" height="280" fill="{}"/>)~",
                     p.CardBackground);
  // The title may use 760 - w, which ends 16 before the badge's left edge at 804 - w when counted
  // from x 28.
  out += fmt::format(R"~(<text x="28" y="32" class="sh-title"{}>{}</text><text x="28" y="49" class="sh-range">{}</text>)~",
                     fitTextAttrs(title, 15, true, 760 - w), platform::EscapeXML(title), platform::EscapeXML(range));
  // The badge is aligned on its right edge at 804, level with the plot, and grows to the left. The
  // text starts 29 in from the left edge, after the icon.
  out += fmt::format(
      R"~(<rect x="{}" y="18" width="{}" height="28" rx="14" fill="{}" stroke="{}" stroke-width="1"/><g transform="translate({}, 25) scale(0.583333)" fill="#facc15"><path d="M12 2.4l2.92 5.92 6.53.95-4.72 4.6 1.11 6.5L12 17.3l-5.84 3.07 1.11-6.5-4.72-4.6 6.53-.95L12 2.4Z"/></g><text x="{}" y="36" class="sh-badge">{}</text>)~",
      804 - w, w, p.CodeBackground, badgeStroke, 815 - w, 833 - w, platform::EscapeXML(badge));
  // Five grid lines run from the baseline upwards, with only the baseline solid. Because
  // niceAxisMax returns multiples of 4, the labels are whole numbers: an axis of 120 shows 0, 30,
  // 60, 90 and 120.
  for (int k = 0; k <= 4; ++k) {
    double y = kBaseline - kHeight * k / 4;
    out += fmt::format(R"~(<line x1="64.0" x2="804.0" y1="{0}" y2="{0}" stroke="{1}" stroke-width="1"{2}/>)~", f1(y),
                       p.MutedBorder, k > 0 ? R"~( stroke-dasharray="3 4")~" : "");
    out += fmt::format(R"~(<text x="54" y="{}" text-anchor="end" class="sh-axis">{}</text>)~", f1(y + 4),
                       formatCount(static_cast<long long>(std::llround(static_cast<double>(A) * k / 4))));
  }
  std::vector<dateTick> ticks = buildDateTicks(points.front().Date, points.back().Date);
  for (size_t i = 0; i < ticks.size(); ++i) {
    // The outer labels are anchored inwards so they stay within the plot's edges. This holds for
    // two ticks as well as five.
    const char* anchor = i == 0 ? "start" : i + 1 == ticks.size() ? "end" : "middle";
    out += fmt::format(R"~(<text x="{}" y="258" text-anchor="{}" class="sh-axis">{}</text>)~", f1(ticks[i].x), anchor,
                       platform::EscapeXML(ticks[i].label));
  }
  // Line and area share the collapsing group, so they sink together.
  out += fmt::format(
      R"~(<g class="sh-collapse"><path class="sh-area" d="{}" fill="url(#star-area)"/><path class="sh-line" d="{}" fill="none" stroke="{}" stroke-width="2.75" stroke-linecap="round" stroke-linejoin="round"/></g>)~",
      paths.area, paths.line, p.Primary);
  // This group moves the origin to the tip of the line, which is why the halo and sparks can use
  // offsets from 0,0.
  out += fmt::format(R"~(<g transform="translate({}, {})"><circle class="sh-halo" cx="0" cy="0" r="7" fill="none" stroke="#facc15" stroke-width="2"/>)~",
                     f1(xe), f1(ye));
  for (int k = 0; k < 14; ++k) {
    out += writeSparkParticle("sh-sparkle sh-sp" + std::to_string(k), burst[kSparks[k].color], kSparks[k].kind);
  }
  out += "</g>";
  // The tail sits beside the spinning group, not inside it, so it keeps its angle while the star
  // turns. Both are inside the moving group and travel together.
  out += fmt::format(
      R"~(<g class="sh-star-pos" transform="translate({}, {})"><g transform="rotate({})"><g class="sh-comet-tail"><path d="M-2 0L8 -3.2L128 0L8 3.2Z" fill="url(#star-comet-glow)"/><path d="M-1 0L6 -1.3L78 0L6 1.3Z" fill="url(#star-comet-core)"/></g></g><g class="sh-star-spin"><g class="sh-apex"><path d="M0 -9.5L2.47 -3.4L9.04 -2.94L3.99 1.3L5.58 7.69L0 4.2L-5.58 7.69L-3.99 1.3L-9.04 -2.94L-2.47 -3.4Z" fill="#facc15" stroke="#ca8a04" stroke-width="1.5" stroke-linejoin="round"/></g></g></g>)~",
      f1(xe), f1(ye), f1(tailAngle));
  out += R"~(<g class="sh-comet-sparkles">)~";
  // The outer group fixes the place where the particle was shed and the inner one animates, so
  // particles stay behind instead of following the star.
  for (int k = 0; k < 14; ++k) {
    out += fmt::format(R"~(<g transform="translate({}, {})">{}</g>)~", f1(trail[k].x), f1(trail[k].y),
                       writeSparkParticle("sh-trail sh-tr" + std::to_string(k), trail[k].color, trail[k].kind));
  }
  out += "</g></g>" + borderRect(840, 280, 14, cardBorder(p)) + "</svg>";
  return out;
}

}  // namespace

// Rounds up to an axis maximum that reads well and divides by 4. The number is scaled to between 1
// and 10 and raised to the next listed step: 130 becomes 1.3, then 1.6, then 160. Above 8 the step
// is 10, so 850 gives 1000. Values up to 4, including zero and negatives, give 4.
int64_t niceAxisMax(int64_t n) {
  if (n <= 4) return 4;
  int e = 0;
  double power = 1;
  for (int64_t v = n; v >= 10; v /= 10) {
    ++e;
    power *= 10;
  }
  double m = static_cast<double>(n) / power;
  double step = 10;
  for (double s : {1.2, 1.6, 2.0, 2.4, 3.0, 4.0, 5.0, 6.0, 8.0}) {
    if (m <= s) {
      step = s;
      break;
    }
  }
  // The small subtraction stops floating-point noise just above a whole number from being rounded
  // up to the next one.
  int64_t v = static_cast<int64_t>(std::ceil(power * step - 1e-9));
  if (v < 4) return 4;
  // Integer division rounds up to a multiple of 4, so 50 becomes 52.
  return (v + 3) / 4 * 4;
}

// Comparing the finished labels merges dates within one month into a single label; otherwise both
// appear, as in "Mar 2024 - Jul 2025".
std::string formatStarDateRange(sysTime first, sysTime last) {
  std::string a = monthYear(first), b = monthYear(last);
  return a == b ? a : a + " - " + b;
}

// Works on a sorted copy, so the caller's points may come in any order. An empty input returns
// before the front and back of the list are used.
cardPair RenderStarHistory(const std::vector<StarPoint>& input, int64_t minStars, int64_t minDays,
                           std::string_view titleText, std::string_view projectTitle, const Theme& theme) {
  Palette dark = normalizePalette(theme.Dark, defaultDarkPalette());
  Palette light = normalizePalette(theme.Light, defaultLightPalette());
  if (input.empty()) return renderStarCTAPair(projectTitle, dark, light);
  std::vector<StarPoint> points = input;
  // The sort is stable: among points with equal dates the input order holds, and the last of them
  // supplies the current count.
  std::stable_sort(points.begin(), points.end(), [](const StarPoint& a, const StarPoint& b) { return a.Date < b.Date; });
  // The two counts can differ when stars were lost. The highest sets the axis, while the latest is
  // shown in the badge and tested against minStars.
  int64_t lastStars = points.back().Stars, maxStars = 0;
  for (const StarPoint& p : points) maxStars = std::max(maxStars, p.Stars);
  // Whole days only; the remainder is dropped, so 47 hours count as one day.
  int64_t days = (points.back().Date - points.front().Date).count() / 86400;
  // A threshold of zero or less is switched off, and both must be met. With minStars 10 and
  // minDays 30, 12 stars over 20 days still give the call-to-action card.
  bool draw = (minStars <= 0 || lastStars >= minStars) && (minDays <= 0 || days >= minDays);
  if (!draw) return renderStarCTAPair(projectTitle, dark, light);
  std::string title = std::string(platform::TrimUnicodeSpace(titleText));
  if (title.empty()) title = "Star History";
  return cardPair{renderStarHistoryVariant(points, maxStars, lastStars, title, true, dark),
                  renderStarHistoryVariant(points, maxStars, lastStars, title, false, light)};
}

}  // namespace vestak::social
