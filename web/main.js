// The page over Talvane's core: it turns the page's events into calls of the
// core and the texts the core gives back into what the controls show, as the
// desktop's windows do. What a pick, a typed position or Compute means, and
// every text and number shown, is the core's.
import createTalvaneCore from './talvane-core.js';

const placeFiles = ['BridName.Txt', 'Airfields.txt', 'Towns.Txt'];
const mapPicture = 'map.webp';
const mapSize = { width: 1149, height: 741 };
const mapStartScroll = { left: 185, top: 79 };
// Where the pointer may be picked: the picture less its last column and row.
const pickable = { columns: 1148, rows: 740 };

const $ = (id) => document.getElementById(id);

// ---- the message box: one at a time, each waits for OK -------------------
let boxes = Promise.resolve();
function showMessage(title, text) {
  boxes = boxes.then(() => new Promise((resolve) => {
    const box = $('MessageBox');
    $('MessageTitle').textContent = title;
    $('MessageText').textContent = text;
    box.addEventListener('close', () => resolve(), { once: true });
    box.showModal();
  }));
  return boxes;
}
const showError = (text) => showMessage('Talvane', text);

// ---- the compass: its centre circle and needle over the face -------------
// The needle's end as the desktop's compass works it out: each offset
// truncated toward zero, y growing downward.
const compass = {
  width: 184, height: 184, needleLength: 95, needleWidth: 4,
  color: 'rgb(69, 69, 69)', centerCircleWidth: 39, outerCircleWidth: 2,
  centerCircleColor: 'rgb(119, 119, 119)', needleColor: 'rgb(255, 255, 255)',
};
let heading = 330;

function drawCompass() {
  const canvas = $('Compass1');
  const ratio = window.devicePixelRatio || 1;
  const { width: w, height: h } = compass;
  canvas.width = Math.round(w * ratio);
  canvas.height = Math.round(h * ratio);
  const g = canvas.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.clearRect(0, 0, w, h);
  const margin = 4;
  const inset = Math.trunc((w - 2 * margin - compass.centerCircleWidth) / 2);
  const a = (heading * Math.PI) / 180;
  const sx = Math.trunc(compass.needleLength * Math.sin(a));
  const cy = Math.trunc(compass.needleLength * Math.cos(a));
  const ex = Math.trunc(w / 2 + sx);
  const ey = h - Math.trunc(h / 2 + cy);
  const left = margin + inset;
  const right = w - (margin + inset);
  const bottom = h - (margin + inset);
  g.beginPath();
  g.ellipse((left + right) / 2, (left + bottom) / 2, (right - left) / 2 - compass.outerCircleWidth / 2,
    (bottom - left) / 2 - compass.outerCircleWidth / 2, 0, 0, 2 * Math.PI);
  g.fillStyle = compass.color;
  g.fill();
  g.lineWidth = compass.outerCircleWidth;
  g.strokeStyle = compass.centerCircleColor;
  g.stroke();
  g.beginPath();
  g.moveTo(Math.trunc(w / 2), Math.trunc(h / 2));
  g.lineTo(ex, ey);
  g.lineWidth = compass.needleWidth;
  g.lineCap = 'round';
  g.strokeStyle = compass.needleColor;
  g.stroke();
}

function setHeading(value) {
  heading = value;
  $('Compass1').setAttribute('aria-label', `Heading ${value} degrees`);
  drawCompass();
}

// ---- the browser's language gives the decimal separator ------------------
function decimalSeparator() {
  const language = (navigator.languages && navigator.languages[0]) || navigator.language || 'en';
  const part = new Intl.NumberFormat(language).formatToParts(1.5).find((p) => p.type === 'decimal');
  return part ? part.value : '.';
}

// ---- the order of the controls: the window's tab order where the window's
// arrangement shows, the kneeboard's own (the answer, the buttons, the
// lists, the typed positions) where it does, so that what is seen, what a
// screen reader reads and what Tab visits agree. The style sheet places every
// control by its own area, so the order changes nothing on the screen.
const kneeboard = window.matchMedia('(max-width: 780px), (pointer: coarse)');
const form = $('Form1');
const windowOrder = [...form.children];
const kneeboardOrder = [
  'CompassPanel', 'Label6', 'HeadingLabel', 'Label4', 'FromEdit', 'Label5', 'ToEdit',
  'Label13', 'Label14', 'MilesEdit', 'Label15', 'KilometerEdit', 'Label11', 'MPHEdit', 'Label12', 'KormundTimeEdit',
  'ComputeButton', 'ClearButton', 'Button1',
  'Label1', 'AirfieldListBox', 'Label3', 'BridgeListBox', 'Label10', 'CityListBox',
  'Label2', 'FromXEdit', 'Label7', 'FromZEdit', 'Label8', 'ToXEdit', 'Label9', 'ToZEdit',
].map((id) => $(id));
// Set while the controls move: the field that had the focus loses it for a
// moment, which is no leaving of it.
let reordering = false;
function orderControls() {
  const wanted = kneeboard.matches ? [windowOrder[0], ...kneeboardOrder] : windowOrder;
  if (wanted.every((e, i) => form.children[i] === e)) return;
  const focused = document.activeElement;
  const lists = ['AirfieldListBox', 'BridgeListBox', 'CityListBox'].map((id) => [$(id), $(id).scrollTop]);
  reordering = true;
  try {
    form.append(...wanted);
    for (const [list, top] of lists) list.scrollTop = top;
    if (focused && form.contains(focused) && document.activeElement !== focused) focused.focus({ preventScroll: true });
  } finally {
    reordering = false;
  }
}
orderControls();
kneeboard.addEventListener('change', orderControls);

async function fetchBytes(name) {
  try {
    const response = await fetch(name);
    return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
  } catch {
    return null;  // unreachable reads as missing: "File not found"
  }
}

// ---- start-up: the place files read by the core, as the window's creation
// reads them; again, afresh, whenever the player hands over files of their own.
// A core that cannot start is said in place of the window (boot.js).
const core = await talvaneBoot.start(createTalvaneCore);
let talvane = null;
let runs = 0;
// The files in use, by name: the sample's, each replaced by the player's.
const files = new Map();
const sampleBytes = await Promise.all(placeFiles.map((name) => fetchBytes(`data/${name}`)));
placeFiles.forEach((name, i) => { if (sampleBytes[i]) files.set(name, sampleBytes[i]); });

function fillList(list, names) {
  list.replaceChildren(...names.map((name) => new Option(name)));
}

function startUp() {
  if (talvane) talvane.delete();
  talvane = new core.Talvane();
  // A folder of its own each time: nothing of the files before lingers.
  const folder = `/data${++runs}`;
  core.FS.mkdir(folder);
  for (const [name, bytes] of files) {
    if (placeFiles.includes(name)) core.FS.writeFile(`${folder}/${name}`, bytes);
  }
  const started = talvane.startUp(folder);
  fillList($('AirfieldListBox'), started.airfields);
  fillList($('BridgeListBox'), started.bridges);
  fillList($('CityListBox'), started.cities);
  for (const id of ['FromEdit', 'ToEdit', 'FromXEdit', 'FromZEdit', 'ToXEdit', 'ToZEdit', 'MPHEdit']) $(id).value = '';
  for (const id of ['KormundTimeEdit', 'MilesEdit', 'KilometerEdit']) $(id).value = '0';
  $('HeadingLabel').textContent = '';
  $('ComputeButton').disabled = !started.computeEnabled;
  setHeading(started.heading);
  return started.error;
}

const startError = startUp();
document.body.dataset.state = 'ready';
performance.mark('talvane-ready');
if (startError) showError(startError);

// ---- picks -------------------------------------------------------------------
function showPick(p) {
  if (!p) return;
  if (p.error) {
    showError(p.error);
    return;
  }
  const from = p.end === 'From';
  $(from ? 'FromXEdit' : 'ToXEdit').value = p.xText;
  $(from ? 'FromZEdit' : 'ToZEdit').value = p.zText;
  $(from ? 'FromEdit' : 'ToEdit').value = p.name;
  if (p.compute !== 'unchanged') $('ComputeButton').disabled = p.compute !== 'enable';
}

// Every selection the user makes in a list is a pick, with the mouse, a
// finger or the arrow keys; a press on the item already selected picks it
// again, as in the window, though the list raises no change for it. Pointer
// events, since a tap raises no mouse events on a row already selected.
function connectList(list, pick) {
  let pressed = null;  // the row under the press, if it was the selected one
  list.addEventListener('change', () => {
    if (list.selectedIndex >= 0) showPick(pick(list.selectedIndex));
  });
  list.addEventListener('pointerdown', (e) => {
    const option = optionAt(list, e);
    pressed = e.isPrimary && e.button === 0 && option?.selected ? option : null;
  });
  // A finger that scrolls the list instead ends in pointercancel.
  list.addEventListener('pointercancel', () => { pressed = null; });
  list.addEventListener('pointerup', (e) => {
    const option = pressed;
    pressed = null;
    // Released over the row pressed, still selected.
    if (option && e.isPrimary && option.selected && optionAt(list, e) === option) showPick(pick(option.index));
  });
}

// The row of the list under the pointer, if any.
function optionAt(list, e) {
  const row = e.target.closest?.('option');
  if (!row || row.parentElement !== list) return null;
  const b = row.getBoundingClientRect();
  return e.clientX >= b.left && e.clientX < b.right && e.clientY >= b.top && e.clientY < b.bottom ? row : null;
}
connectList($('AirfieldListBox'), (i) => talvane.pickAirfield(i));
connectList($('BridgeListBox'), (i) => talvane.pickBridge(i));
connectList($('CityListBox'), (i) => talvane.pickCity(i));

// ---- Compute and Clear -------------------------------------------------------
$('ComputeButton').addEventListener('click', () => {
  const r = talvane.compute(decimalSeparator());
  if (r.error) {
    showError(r.error);
    return;
  }
  if (r.headingText) {
    setHeading(r.heading);
    $('HeadingLabel').textContent = r.headingText;
    // Said once by a screen reader, as the compass now names it.
    $('Announcer').textContent = `Heading ${r.headingText} degrees`;
  }
  if (r.done) {
    $('KilometerEdit').value = r.kilometres;
    $('MilesEdit').value = r.miles;
    $('MPHEdit').value = r.time;
    $('KormundTimeEdit').value = r.total;
  }
  showAnswer();
});

// On the kneeboard the answer fits one screen: Compute, reached from the
// lists below, brings all of it into view rather than leaving the compass
// above the screen's edge.
const answer = ['CompassPanel', 'HeadingLabel', 'FromEdit', 'ToEdit', 'MilesEdit', 'KilometerEdit', 'MPHEdit',
  'KormundTimeEdit', 'ComputeButton'];
function showAnswer() {
  if (!kneeboard.matches) return;
  const boxes = answer.map((id) => $(id).getBoundingClientRect());
  const top = Math.min(...boxes.map((b) => b.top));
  const bottom = Math.max(...boxes.map((b) => b.bottom));
  if (top >= 0 && bottom <= window.innerHeight) return;
  const margin = Math.max(0, Math.min(8, (window.innerHeight - (bottom - top)) / 2));
  window.scrollBy(0, top - margin);
}

$('ClearButton').addEventListener('click', () => {
  for (const id of ['FromXEdit', 'FromZEdit', 'ToXEdit', 'ToZEdit', 'FromEdit', 'ToEdit']) $(id).value = '';
  const r = talvane.clear();
  $('ComputeButton').disabled = r.compute !== 'enable';
  $('HeadingLabel').textContent = '';
  setHeading(r.heading);
});

// ---- typed positions: taken when the focus leaves the field for another
// control of the page; the browser window losing the focus is not leaving it.
for (const [id, coordinate] of [['FromXEdit', 'FromX'], ['FromZEdit', 'FromZ'], ['ToXEdit', 'ToX'], ['ToZEdit', 'ToZ']]) {
  const field = $(id);
  field.addEventListener('focusout', () => {
    if (reordering || !document.hasFocus()) return;
    const r = talvane.type(coordinate, field.value);
    // The box comes up once the focus has reached where it was going, and
    // goes back there when it closes.
    setTimeout(() => {
      if (r.error) {
        showError(r.error);
      } else if (r.message) {
        showMessage(r.title, r.message).then(() => {
          if (r.clearField) field.value = '';
        });
      }
    });
  });
}

// ---- the map -----------------------------------------------------------------
const image = $('Image1');
let marked = null;  // the picture with its markers, once drawn
let mapPromise = null;
// Where the map first opens: on the airfields rather than the empty corner;
// afterwards where the user left it, which a hidden region would forget.
let mapScroll = mapStartScroll;
// The keyboard's cross-hair, on a pixel that can be picked.
const cross = { x: 573, y: 369, shown: false };

// The player's own map as the core read it, once handed over.
let ownMap = null;

async function markMap() {
  let picture;
  if (ownMap) {
    // Unreadable: no picture at all, and the panel shows through, as in the
    // window; an empty file is a picture of nothing, on white.
    if (ownMap.error) return null;
    if (ownMap.width === 0) return document.createElement('canvas');
    picture = await createImageBitmap(new ImageData(ownMap.pixels, ownMap.width, ownMap.height));
  } else {
    const bytes = await fetchBytes(mapPicture);
    if (!bytes) return null;
    picture = await createImageBitmap(new Blob([bytes], { type: 'image/webp' }));
  }
  // The markers go on the picture itself, so one that lies partly off it
  // shows only the part on it.
  const canvas = document.createElement('canvas');
  canvas.width = picture.width;
  canvas.height = picture.height;
  const m = canvas.getContext('2d');
  m.drawImage(picture, 0, 0);
  for (const marker of talvane.markers()) {
    m.fillStyle = '#fff';
    m.fillRect(marker.x - 4, marker.y - 4, 8, 8);
    m.strokeStyle = marker.colour;
    m.lineWidth = 2;
    m.strokeRect(marker.x - 3, marker.y - 3, 6, 6);
  }
  return canvas;
}

// The picture on white from its top-left corner, cut to the area shown,
// and the cross-hair over it while the keyboard is on the map.
function paintMap() {
  const g = image.getContext('2d');
  g.clearRect(0, 0, mapSize.width, mapSize.height);
  if (marked) {
    g.fillStyle = '#fff';
    g.fillRect(0, 0, mapSize.width, mapSize.height);
    g.drawImage(marked, 0, 0);
  }
  if (!cross.shown) return;
  g.save();
  g.lineWidth = 1;
  for (const [colour, offset] of [['#fff', 1], ['#000', 0]]) {
    g.strokeStyle = colour;
    g.beginPath();
    g.moveTo(cross.x - 12, cross.y + 0.5 + offset);
    g.lineTo(cross.x + 13, cross.y + 0.5 + offset);
    g.moveTo(cross.x + 0.5 + offset, cross.y - 12);
    g.lineTo(cross.x + 0.5 + offset, cross.y + 13);
    g.stroke();
  }
  g.restore();
}

function redrawMap() {
  mapPromise = markMap().then((canvas) => {
    marked = canvas;
    paintMap();
  });
  return mapPromise;
}

$('Button1').addEventListener('click', async () => {
  const section = $('Form2');
  section.hidden = false;
  $('Button1').setAttribute('aria-expanded', 'true');
  $('MapScroll').scrollLeft = mapScroll.left;
  $('MapScroll').scrollTop = mapScroll.top;
  section.scrollIntoView({ block: 'nearest' });
  if (!mapPromise) await redrawMap();
});
$('Button1').setAttribute('aria-expanded', 'false');

$('MapCloseButton').addEventListener('click', () => {
  mapScroll = { left: $('MapScroll').scrollLeft, top: $('MapScroll').scrollTop };
  $('Form2').hidden = true;
  $('Button1').setAttribute('aria-expanded', 'false');
  $('Button1').focus();
});

// The pixel under the pointer: CSS pixels are map pixels, however dense the
// screen. Measured from the picture's own box rather than offsetX, which
// Chromium reports a pixel further right and down over a canvas in a
// bordered panel.
function mapPixel(e) {
  const box = image.getBoundingClientRect();
  return [Math.floor(e.clientX - box.left), Math.floor(e.clientY - box.top)];
}
image.addEventListener('mousemove', (e) => talvane.mapMove(...mapPixel(e)));
// A pick by the pointer puts the keyboard's cross-hair where it was made,
// hidden: it shows only while the map is driven from the keyboard.
function pickAt([x, y]) {
  talvane.mapMove(x, y);
  cross.x = Math.max(0, Math.min(pickable.columns - 1, x));
  cross.y = Math.max(0, Math.min(pickable.rows - 1, y));
  cross.shown = false;
  paintMap();
  showPick(talvane.mapClick());
}
let lastPress = 'mouse';  // the kind of pointer of the latest press on the map
image.addEventListener('click', (e) => {
  // A finger's or a pen's tap is picked from its own pointer events below.
  if (lastPress !== 'mouse') return;
  // The second press of a double click is no click of its own.
  if (e.button !== 0 || e.detail > 1) return;
  pickAt(mapPixel(e));
});

// A tap picks the point under the finger's centre; a drag that pans the
// map, or a pinch, picks nothing. The browser takes a pan or a pinch over
// from the page with pointercancel; a finger that moved further than a tap
// does is no tap either.
const touches = new Map();  // pointerId -> where it went down
let gesture = false;  // more than one finger since the first went down
const tapSlop = 10;
image.addEventListener('pointerdown', (e) => {
  lastPress = e.pointerType;
  if (e.pointerType === 'mouse') return;
  if (touches.size === 0) gesture = false;
  touches.set(e.pointerId, [e.clientX, e.clientY]);
  if (touches.size > 1) gesture = true;
});
image.addEventListener('pointerup', (e) => {
  const start = touches.get(e.pointerId);
  if (!start) return;
  touches.delete(e.pointerId);
  if (gesture || !e.isPrimary) return;
  if (Math.hypot(e.clientX - start[0], e.clientY - start[1]) > tapSlop) return;
  pickAt(mapPixel(e));
});
image.addEventListener('pointercancel', (e) => {
  if (touches.delete(e.pointerId)) gesture = true;
});

// From the keyboard, which the desktop's map lacks: the arrow keys move a
// cross-hair (with Shift, ten pixels at a time), Enter or Space picks the
// point under it, as a click there would. It shows when the keyboard brings
// the focus to the map, or a key is pressed there, never after a click.
// A frame after the focus: WebKit scrolls the view to the focused picture
// only after the focus event, Chromium before it.
image.addEventListener('focus', () => {
  if (!image.matches(':focus-visible')) return;
  requestAnimationFrame(() => {
    if (document.activeElement === image) showCross();
  });
});
function showCross() {
  if (cross.shown) return;
  // Where the view is, unless the cross-hair is in it already.
  const view = $('MapScroll');
  const inView = cross.x >= view.scrollLeft && cross.x < view.scrollLeft + view.clientWidth &&
    cross.y >= view.scrollTop && cross.y < view.scrollTop + view.clientHeight;
  if (!inView) {
    cross.x = Math.min(pickable.columns - 1, Math.trunc(view.scrollLeft + view.clientWidth / 2));
    cross.y = Math.min(pickable.rows - 1, Math.trunc(view.scrollTop + view.clientHeight / 2));
  }
  cross.shown = true;
  paintMap();
}
image.addEventListener('blur', () => {
  cross.shown = false;
  paintMap();
});
image.addEventListener('keydown', (e) => {
  const step = e.shiftKey ? 10 : 1;
  const moves = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
  // A key after a click shows the cross-hair, from where the click was.
  if (moves[e.key] || e.key === 'Enter' || e.key === ' ') showCross();
  if (moves[e.key]) {
    e.preventDefault();
    cross.x = Math.max(0, Math.min(pickable.columns - 1, cross.x + moves[e.key][0]));
    cross.y = Math.max(0, Math.min(pickable.rows - 1, cross.y + moves[e.key][1]));
    paintMap();
    // The view follows the cross-hair, with some of the map around it.
    const view = $('MapScroll');
    const margin = 40;
    if (cross.x < view.scrollLeft + margin) view.scrollLeft = cross.x - margin;
    if (cross.x > view.scrollLeft + view.clientWidth - margin) view.scrollLeft = cross.x - view.clientWidth + margin;
    if (cross.y < view.scrollTop + margin) view.scrollTop = cross.y - margin;
    if (cross.y > view.scrollTop + view.clientHeight - margin) view.scrollTop = cross.y - view.clientHeight + margin;
  } else if ((e.key === 'Enter' || e.key === ' ') && !e.repeat) {
    e.preventDefault();
    talvane.mapMove(cross.x, cross.y);
    const p = talvane.mapClick();
    showPick(p);
    if (p && !p.error) $('Announcer').textContent = `${p.end} ${p.xText}, ${p.zText}`;
  }
});

// ---- the player's own data files: chosen or dropped, one or several, each
// checked by the core for its name and size before it is read; then the
// start-up runs again on the files now in use, as a new start of the program.
async function takeFiles(list) {
  const taken = [];
  for (const file of list) {
    const verdict = core.acceptFile(file.name, file.size);
    if (verdict.error) {
      showError(verdict.error);
      continue;
    }
    taken.push([verdict.name, new Uint8Array(await file.arrayBuffer())]);
  }
  if (taken.length === 0) return;
  for (const [name, bytes] of taken) files.set(name, bytes);
  const error = startUp();
  // The map is read with the place files, so that its fault, too, is told
  // now, after theirs, as at the window's start-up.
  if (taken.some(([name]) => name === 'ColorMap.bmp')) ownMap = talvane.readMap(files.get('ColorMap.bmp'));
  marked = null;
  if (mapPromise) await redrawMap();
  $('Announcer').textContent = `Read ${taken.map(([name]) => name).join(', ')}`;
  if (error) showError(error);
  if (ownMap?.error) showError(ownMap.error);
}

$('DataFiles').addEventListener('change', async () => {
  await takeFiles([...$('DataFiles').files]);
  $('DataFiles').value = '';
});
document.addEventListener('dragover', (e) => {
  if ([...e.dataTransfer.types].includes('Files')) e.preventDefault();
});
document.addEventListener('drop', (e) => {
  if (!e.dataTransfer.files.length) return;
  e.preventDefault();
  takeFiles([...e.dataTransfer.files]);
});

window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', drawCompass);

// ---- "Keep screen on": a screen wake lock while the switch is on. The
// browser lets it go whenever the page is hidden, so it is taken again each
// time the page comes back into view. Off at every load: the page keeps
// nothing.
const keepOn = $('KeepScreenOn');
const keepOnStatus = $('KeepScreenOnStatus');
let wakeLock = null;

async function takeWakeLock() {
  if (wakeLock || !keepOn.checked || document.visibilityState !== 'visible') return;
  try {
    const lock = await navigator.wakeLock.request('screen');
    if (!keepOn.checked) {
      await lock.release();
      return;
    }
    wakeLock = lock;
    lock.addEventListener('release', () => {
      if (wakeLock === lock) wakeLock = null;
      // Let go while still in view (a battery saver, the system): once more.
      if (keepOn.checked && document.visibilityState === 'visible') takeWakeLock();
    });
    keepOnStatus.textContent = 'The screen stays on while Talvane is in view.';
  } catch (error) {
    keepOn.checked = false;
    const why = String(error?.message || '').trim();
    keepOnStatus.textContent = `The browser would not keep the screen on${why ? `: ${why}` : ''}${/[.!?]$/.test(why) ? '' : '.'}`;
  }
}

if ('wakeLock' in navigator) {
  keepOn.addEventListener('change', () => {
    if (keepOn.checked) {
      takeWakeLock();
    } else {
      const lock = wakeLock;
      wakeLock = null;
      lock?.release();
      keepOnStatus.textContent = '';
    }
  });
  document.addEventListener('visibilitychange', takeWakeLock);
} else {
  keepOn.disabled = true;
  keepOnStatus.textContent = window.isSecureContext
    ? 'This browser cannot keep the screen on.'
    : 'The browser keeps the screen on only for a page from an https address.';
}
