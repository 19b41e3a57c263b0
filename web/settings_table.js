// The settings the page's Settings dialog shows, one descriptor each:
//   {key, label, kind, choices, default}
// key: the settings file's key (page-only settings start with "page."); kind: "choice"
// (choices: [[value, label], ...]), "range" (choices: [min, max, step]), "flag" or "key"
// (a key binding: default is the browser's key name). THE ONE PLACE TO REPLACE: this list
// is to be generated from the program's own table of settings.
var zarn3dSettingsTable = [
  { key: 'view', label: 'View', kind: 'choice', default: 'sbs',
    choices: [['sbs', 'Side by side (headsets, 3D screens)'], ['swap', 'Swapped (cross-eyed viewing)'],
              ['anaglyph', 'Red/cyan glasses'], ['mono', 'Flat (no 3D)']] },
  { key: 'volume', label: 'Volume', kind: 'range', choices: [0, 100, 5], default: 35 },
  { key: 'mute', label: 'Mute', kind: 'flag', default: false },
  { key: 'filter', label: 'Filter', kind: 'choice', default: 'sharp',
    choices: [['sharp', 'Sharp'], ['nearest', 'Nearest'], ['smooth', 'Smooth']] },
  { key: 'aspect', label: 'Aspect', kind: 'choice', default: 'classic',
    choices: [['classic', '4:3 (classic)'], ['square', 'Square pixels']] },
  { key: 'page.whole_pixels', label: 'Whole-pixel scaling', kind: 'flag', default: false },
  { key: 'fps_limit', label: 'Frame-rate cap', kind: 'choice', default: 'display',
    choices: [['display', 'The display\'s rate'], ['30', '30 a second'], ['60', '60 a second'],
              ['0', 'None (full speed)']] },
  { key: 'pause_on_focus_loss', label: 'Pause when hidden', kind: 'flag', default: true },
  { key: 'keep_tuning', label: 'Keep the stereo tuning', kind: 'flag', default: false },
  { key: 'keys.left', label: 'Left', kind: 'key', default: 'ArrowLeft' },
  { key: 'keys.right', label: 'Right', kind: 'key', default: 'ArrowRight' },
  { key: 'keys.up', label: 'Up', kind: 'key', default: 'ArrowUp' },
  { key: 'keys.down', label: 'Down', kind: 'key', default: 'ArrowDown' },
  { key: 'keys.in', label: 'In', kind: 'key', default: 'a' },
  { key: 'keys.out', label: 'Out', kind: 'key', default: 'z' },
  { key: 'keys.fire', label: 'Fire', kind: 'key', default: ' ' },
  { key: 'keys.escape', label: 'Escape', kind: 'key', default: 'Escape' },
  { key: 'keys.zoom_in', label: 'Zoom in', kind: 'key', default: '.' },
  { key: 'keys.zoom_out', label: 'Zoom out', kind: 'key', default: ',' },
  { key: 'keys.spacing_down', label: 'Eye spacing down', kind: 'key', default: '[' },
  { key: 'keys.spacing_up', label: 'Eye spacing up', kind: 'key', default: ']' },
  { key: 'keys.balance_in', label: 'Balance toward the middle', kind: 'key', default: '(' },
  { key: 'keys.balance_out', label: 'Balance away from the middle', kind: 'key', default: ')' },
  { key: 'keys.picture_left', label: 'Picture left', kind: 'key', default: '7' },
  { key: 'keys.picture_right', label: 'Picture right', kind: 'key', default: '0' },
  { key: 'keys.picture_up', label: 'Picture up', kind: 'key', default: '9' },
  { key: 'keys.picture_down', label: 'Picture down', kind: 'key', default: '8' },
];
