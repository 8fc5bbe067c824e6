// The page over Talvane's core: it turns the page's events into calls of the
// core and the texts the core gives back into what the controls show, as the
// desktop's windows do. What a pick, a typed position or Compute means, and
// every text and number shown, is the core's.
import createTalvaneCore from './talvane-core.js';

const dataDir = '/data';
const placeFiles = ['BridName.Txt', 'Airfields.txt', 'Towns.Txt'];
const mapPicture = 'map.webp';
const mapSize = { width: 1149, height: 741 };
const mapStartScroll = { left: 185, top: 79 };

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

// ---- start-up ----------------------------------------------------------------
async function fetchBytes(name) {
  try {
    const response = await fetch(name);
    return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
  } catch {
    return null;  // unreachable reads as missing: "File not found"
  }
}

function fillList(list, names) {
  list.replaceChildren(...names.map((name) => new Option(name)));
}

const core = await createTalvaneCore();
const talvane = new core.Talvane();

const placeBytes = await Promise.all(placeFiles.map((name) => fetchBytes(`data/${name}`)));
core.FS.mkdir(dataDir);
placeFiles.forEach((name, i) => {
  if (placeBytes[i]) core.FS.writeFile(`${dataDir}/${name}`, placeBytes[i]);
});
const started = talvane.startUp(dataDir);
fillList($('AirfieldListBox'), started.airfields);
fillList($('BridgeListBox'), started.bridges);
fillList($('CityListBox'), started.cities);
$('ComputeButton').disabled = !started.computeEnabled;
setHeading(started.heading);
document.body.dataset.state = 'ready';
performance.mark('talvane-ready');
if (started.error) showError(started.error);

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

// Every selection the user makes in a list is a pick, with the mouse or the
// arrow keys; a click on the item already selected picks it again, as in
// the window, though the list raises no change for it.
function connectList(list, pick) {
  let selectedAtPress = -1;
  list.addEventListener('change', () => {
    if (list.selectedIndex >= 0) showPick(pick(list.selectedIndex));
  });
  list.addEventListener('mousedown', (e) => {
    selectedAtPress = e.button === 0 ? list.selectedIndex : -1;
  });
  list.addEventListener('click', (e) => {
    const option = e.target.closest('option');
    if (option && selectedAtPress >= 0 && option.index === selectedAtPress && list.selectedIndex === selectedAtPress)
      showPick(pick(list.selectedIndex));
    selectedAtPress = -1;
  });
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
  }
  if (r.done) {
    $('KilometerEdit').value = r.kilometres;
    $('MilesEdit').value = r.miles;
    $('MPHEdit').value = r.time;
    $('KormundTimeEdit').value = r.total;
  }
});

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
    if (!document.hasFocus()) return;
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
let mapDrawn = false;
// Where the map first opens: on the airfields rather than the empty corner;
// afterwards where the user left it, which a hidden region would forget.
let mapScroll = mapStartScroll;

async function drawMap() {
  const canvas = $('Image1');
  const g = canvas.getContext('2d');
  g.fillStyle = '#fff';
  g.fillRect(0, 0, mapSize.width, mapSize.height);
  const bytes = await fetchBytes(mapPicture);
  if (!bytes) return;
  const picture = await createImageBitmap(new Blob([bytes], { type: 'image/webp' }));
  // The markers go on the picture itself, so one that lies partly off it
  // shows only the part on it; the picture then goes on white from its
  // top-left corner, cut to the area shown.
  const marked = document.createElement('canvas');
  marked.width = picture.width;
  marked.height = picture.height;
  const m = marked.getContext('2d');
  m.drawImage(picture, 0, 0);
  for (const marker of talvane.markers()) {
    m.fillStyle = '#fff';
    m.fillRect(marker.x - 4, marker.y - 4, 8, 8);
    m.strokeStyle = marker.colour;
    m.lineWidth = 2;
    m.strokeRect(marker.x - 3, marker.y - 3, 6, 6);
  }
  g.drawImage(marked, 0, 0);
}

$('Button1').addEventListener('click', async () => {
  const section = $('Form2');
  section.hidden = false;
  $('Button1').setAttribute('aria-expanded', 'true');
  $('MapScroll').scrollLeft = mapScroll.left;
  $('MapScroll').scrollTop = mapScroll.top;
  section.scrollIntoView({ block: 'nearest' });
  if (!mapDrawn) {
    mapDrawn = true;
    await drawMap();
  }
});
$('Button1').setAttribute('aria-expanded', 'false');

$('MapCloseButton').addEventListener('click', () => {
  mapScroll = { left: $('MapScroll').scrollLeft, top: $('MapScroll').scrollTop };
  $('Form2').hidden = true;
  $('Button1').setAttribute('aria-expanded', 'false');
  $('Button1').focus();
});

const image = $('Image1');
// The pixel under the pointer: CSS pixels are map pixels, however dense the
// screen. Measured from the picture's own box rather than offsetX, which
// Chromium reports a pixel further right and down over a canvas in a
// bordered panel.
function mapPixel(e) {
  const box = image.getBoundingClientRect();
  return [Math.floor(e.clientX - box.left), Math.floor(e.clientY - box.top)];
}
image.addEventListener('mousemove', (e) => talvane.mapMove(...mapPixel(e)));
image.addEventListener('click', (e) => {
  // The second press of a double click is no click of its own.
  if (e.button !== 0 || e.detail > 1) return;
  talvane.mapMove(...mapPixel(e));
  showPick(talvane.mapClick());
});

window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', drawCompass);
