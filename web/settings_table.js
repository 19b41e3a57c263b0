// The settings the page's Settings dialog shows, one descriptor each:
//   {key, label, kind, choices, default}
// key: the settings file's key (page-only settings start with "page."); kind: "choice"
// (choices: [[value, label], ...]), "range" (choices: [min, max, step]), "flag" or "key"
// (a key binding: default is the browser's key name). Built from the program's own table of
// settings (program_settings.js, written from the C++ descriptors when the program is built):
// its keys, labels, kinds, defaults, limits, choices and registry indices; this file adds only
// which of them the page shows, in what order, and the words for some values.
var zarn3dPageSettings = (function () {
  'use strict';
  const program = typeof zarn3dSettingsTable !== 'undefined' ? zarn3dSettingsTable : [];
  const find = (key) => program.find((d) => d.key === key);
  // The view modes' words for players, the program's own (its table of view modes).
  const modeWords = {};
  (typeof zarn3dViewModes !== 'undefined' ? zarn3dViewModes : []).forEach((m) => { modeWords[m.name] = m.words; });

  // The settings the page shows, in its order, with the words for their values (their labels
  // and the view modes' words are the program's).
  const kShown = [
    { key: 'view' },
    { key: 'volume' },
    { key: 'mute' },
    { key: 'filter', words: { sharp: 'Sharp', nearest: 'Nearest', smooth: 'Smooth' } },
    { key: 'aspect', words: { classic: '4:3 (classic)', square: 'Square pixels' } },
    { page: { key: 'page.whole_pixels', label: 'Whole-pixel scaling', kind: 'flag', default: false } },
    // The page's own pace (the display's) and a few rates within the program's limits.
    { key: 'fps_limit', rates: [['display', 'The display\'s rate'], ['30', '30 a second'],
                                ['60', '60 a second'], ['0', 'None (full speed)']] },
    { key: 'pause_on_focus_loss' },
    { key: 'keep_tuning' },
  ];
  // The browser's names of the keys the settings file names as key scripts do.
  const kBrowserNames = { left: 'ArrowLeft', right: 'ArrowRight', up: 'ArrowUp', down: 'ArrowDown', esc: 'Escape',
                          enter: 'Enter', space: ' ', comma: ',', hash: '#' };
  const browserKey = (name) => kBrowserNames[name] || name;

  const table = [];
  kShown.forEach((s) => {
    if (s.page) { table.push(s.page); return; }
    const d = find(s.key);
    if (!d) return;
    const index = d.index;
    if (d.kind === 'flag') {
      table.push({ key: d.key, label: d.label, kind: 'flag', index, default: d.default === 'true' });
    } else if (d.kind === 'choice') {
      table.push({ key: d.key, label: d.label, kind: 'choice', index, default: d.default, values: d.choices,
                   choices: d.choices.map((v) => [v, (s.key === 'view' && modeWords[v]) || (s.words && s.words[v]) || v]) });
    } else if (s.rates) {
      const rates = s.rates.filter(([v]) => v === 'display' || (Number(v) >= d.min && Number(v) <= d.max));
      table.push({ key: d.key, label: d.label, kind: 'choice', index, default: 'display', choices: rates });
    } else if (d.kind === 'integer') {
      table.push({ key: d.key, label: d.label, kind: 'range', index, choices: [d.min, d.max, d.step || 1],
                   default: Number(d.default) });
    }
  });
  program.filter((d) => d.kind === 'keys').forEach((d) => {
    table.push({ key: d.key, label: d.label, kind: 'key', default: browserKey(String(d.default).split(',')[0].trim()) });
  });
  return table;
})();
