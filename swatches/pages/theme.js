// Light/dark theme picker. Runs in the page's head, before the stylesheets
// load, so that a saved choice applies without a flash of the other theme.
(function () {
  "use strict";
  var storageKey = "vestak-theme";
  var root = document.documentElement;
  var media = window.matchMedia ? window.matchMedia("(prefers-color-scheme: dark)") : null;

  function saved() {
    try {
      var value = window.localStorage.getItem(storageKey);
      return value === "light" || value === "dark" ? value : "system";
    } catch (e) {
      return "system";
    }
  }

  function effective(choice) {
    if (choice === "light" || choice === "dark") {
      return choice;
    }
    return media && media.matches ? "dark" : "light";
  }

  function apply(choice) {
    var theme = effective(choice);
    root.setAttribute("data-theme", theme);
    var colour = theme === "dark" ? "#13171f" : "#ffffff";
    var metas = document.querySelectorAll('meta[name="theme-color"]');
    for (var i = 0; i < metas.length; i++) {
      metas[i].setAttribute("content", colour);
    }
  }

  function store(choice) {
    try {
      if (choice === "system") {
        window.localStorage.removeItem(storageKey);
      } else {
        window.localStorage.setItem(storageKey, choice);
      }
    } catch (e) {
      // Storage may be unavailable (private windows); the choice then lasts for this page only.
    }
  }

  apply(saved());

  if (media) {
    var follow = function () {
      if (saved() === "system") {
        apply("system");
      }
    };
    if (media.addEventListener) {
      media.addEventListener("change", follow);
    } else if (media.addListener) {
      media.addListener(follow);
    }
  }

  document.addEventListener("DOMContentLoaded", function () {
    var pickers = document.querySelectorAll(".theme-picker");
    for (var i = 0; i < pickers.length; i++) {
      var picker = pickers[i];
      picker.value = saved();
      picker.hidden = false;
      picker.addEventListener("change", function (event) {
        var choice = event.target.value;
        store(choice);
        apply(choice);
      });
    }
    var years = document.querySelectorAll(".year");
    var year = String(new Date().getFullYear());
    for (var j = 0; j < years.length; j++) {
      years[j].textContent = year;
    }
  });
})();
