// The web build in a real browser: Debian's chromium, headless, with WebGL 2 on SwiftShader,
// driven by puppeteer-core. Serves the build folder on 127.0.0.1 and checks, each as its own
// case, that the page plays the same game as the desktop:
//   - the tap check (?seed=12345&taptest) prints the desktop's golden lines and EXIT 0, on a
//     WebGL 2 context;
//   - the headless run (?simtest=600&seed=12345) prints the desktop's golden lines, the timing
//     line aside: one seed gives the same level and traffic on every platform; one asked for
//     more than a day runs a day and says so;
//   - a lost WebGL context comes back three times, quickly and without console warnings;
//   - the renderer's fallbacks: with no optional extension switched on, and then each one
//     alone, the page draws a level with thousands of colours and no GL error;
//   - a phone (390 x 844 at pixel ratio 3, touch) opens on the title menu; a touch on PLAY
//     starts a level, six touches pass the briefing, a touch on a light switches it;
//   - a score saved when the page is hidden survives a reload, and two levels played survive
//     two reloads in the recent list;
//   - the service worker serves the page with the server stopped (an offline reload);
//   - screenshots at 1280 x 720 and 390 x 844 are not blank (thousands of colours);
//   - a new best score survives each way of leaving the page (reload, Back, a link, closing the
//     tab, hiding it before IndexedDB had the save), two tabs keep each other's levels, and a
//     history IndexedDB could not read is not written over (and the page says so);
//   - Back pauses a level, a second Back resumes it, a third leaves the page;
//   - a hidden page, or one that lost the keys, pauses a level until the player resumes it;
//   - a seed a phone keyboard is still composing when PLAY is touched is the level played;
//   - a new build reaches a returning player, and offline, from a server that sends no
//     Cache-Control and old Last-Modified dates; the worker keeps one page for many queries;
//   - every ending shows a readable panel at 390 x 844 and 1280 x 720 (no WebGL 2, an abort, an
//     uncaught error, ?help, a headless run), with EXIT <status> still the log's last line;
//   - options the game does not read are warned about as on the desktop; ?screenshot gives a
//     download;
//   - a shift's options (?daily, ?shift) reach the game, a replay not in the game's text and an
//     option naming a file are left out with a warning; share falls back to the clipboard
//     where there is no share sheet (or it fails), and the page's address has no query.
// Usage: node tests/web/web_test.mjs BUILD_DIR [--shots=DIR] [--only=NAME,...]
// Prints one line per case and a closing "N passed, N failed".
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';

import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '..', '..');
const args = process.argv.slice(2);
const buildDir = path.resolve(args.find((a) => !a.startsWith('--')) ?? path.join(source, 'build', 'web'));
const option = (name) => args.find((a) => a.startsWith(`--${name}=`))?.slice(name.length + 3);
const shotsDir = option('shots') ?? path.join(buildDir, 'browser-shots');
const only = option('only')?.split(',');

// --- the golden lines of the desktop ---------------------------------------------------------
function golden(name) {
  return fs.readFileSync(path.join(source, 'tests', 'integration', name), 'utf8')
    .split('\n').filter((l) => l.length > 0 && !l.startsWith('#'));
}

// --- a static server for the build folder, which can be stopped and started again -----------
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.png': 'image/png', '.webmanifest': 'application/manifest+json' };
// A page of somewhere else on the site, for the game page to be left for (a link, Back).
const ELSEWHERE = '<!doctype html><html><head><meta charset="utf-8"><title>elsewhere</title></head>' +
                  '<body><p>Somewhere else</p></body></html>';
function makeServer() {
  return http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (name === '/elsewhere.html') {
      res.writeHead(200, { 'Content-Type': 'text/html', 'Cache-Control': 'no-cache' });
      res.end(ELSEWHERE);
      return;
    }
    const file = path.join(buildDir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(buildDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream',
                         'Cache-Control': 'no-cache' });
    fs.createReadStream(file).pipe(res);
  });
}
let server = makeServer();
const sockets = new Set();
function track(s) {
  s.on('connection', (c) => { sockets.add(c); c.on('close', () => sockets.delete(c)); });
}
track(server);
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const port = server.address().port;
const base = `http://127.0.0.1:${port}/`;
async function stopServer() {
  await new Promise((ok) => { server.close(ok); for (const c of sockets) c.destroy(); });
}
async function startServer() {
  server = makeServer();
  track(server);
  await new Promise((ok) => server.listen(port, '127.0.0.1', ok));
}

// --- the browser -----------------------------------------------------------------------------
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (tools/install-deps.sh installs Debian\'s); or set CHROMIUM');
}
const chromeArgs = [
  '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
  // This machine has no network but the loopback: nothing in the background reaches out.
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
  '--disable-quic', '--disable-features=Translate,MediaRouter',
  // Frames keep coming in a page the test does not look at.
  '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
  '--disable-backgrounding-occluded-windows',
];
// Chromium refuses to start as root with its sandbox on; a normal user keeps it.
if (process.getuid?.() === 0) chromeArgs.push('--no-sandbox');

const profileDir = fs.mkdtempSync(path.join(os.tmpdir(), 'hobrane-browser-'));
const browser = await puppeteer.launch({
  executablePath: findChromium(),
  headless: 'new',
  args: chromeArgs,
  userDataDir: profileDir,
  protocolTimeout: 300000,
});

// A page with its printed lines collected (the page's log element holds them too).
async function openPage(viewport) {
  // Now and then Chromium drops the session of a context made just as the last one closes
  // ("Protocol error (Target.createBrowserContext): Session with given id not found"): the
  // context is asked for again after a moment, twice at most. The case itself runs in full.
  let context;
  for (let attempt = 0; ; ++attempt) {
    try {
      context = await browser.createBrowserContext();
      break;
    } catch (e) {
      if (attempt >= 2 || !/Protocol error/.test(String(e.message))) throw e;
      await new Promise((ok) => setTimeout(ok, 500));
    }
  }
  return pageIn(context, viewport);
}
// Another page (a tab) of the same browser profile.
async function pageIn(context, viewport) {
  const page = await context.newPage();
  await page.setViewport(viewport ?? { width: 1280, height: 720 });
  page.lines = [];
  page.errors = [];
  page.on('console', (m) => page.lines.push(m.text()));
  page.on('pageerror', (e) => page.errors.push(String(e.message ?? e)));
  page.context = context;
  return page;
}
async function waitForLine(page, test, timeoutMs, what) {
  const started = Date.now();
  for (;;) {
    const found = page.lines.find(test);
    if (found !== undefined) return found;
    if (page.lines.some((l) => l.startsWith('EXIT ') || l.startsWith('ABORT '))) {
      if (!test('EXIT ')) throw new Error(`${what}: the page ended first:\n${page.lines.join('\n')}`);
    }
    if (page.errors.length > 0) throw new Error(`${what}: page error: ${page.errors.join('; ')}`);
    if (Date.now() - started > timeoutMs) {
      throw new Error(`${what}: not seen in ${timeoutMs / 1000} s; the page printed:\n${page.lines.join('\n')}`);
    }
    await new Promise((ok) => setTimeout(ok, 100));
  }
}
const probe = (page) => page.evaluate(() => JSON.parse(Module.ccall('hobrane_probe', 'string', [], [])));
async function waitForProbe(page, test, timeoutMs, what) {
  const started = Date.now();
  for (;;) {
    let state = null;
    try { state = await probe(page); } catch { /* not loaded yet */ }
    if (state && state.ready && test(state)) return state;
    if (page.errors.length > 0) throw new Error(`${what}: page error: ${page.errors.join('; ')}`);
    if (Date.now() - started > timeoutMs) {
      throw new Error(`${what}: not reached in ${timeoutMs / 1000} s; last state ${JSON.stringify(state)}\n` +
                      page.lines.join('\n'));
    }
    await new Promise((ok) => setTimeout(ok, 100));
  }
}
// Distinct colours of a screenshot, counted by the browser's own PNG decoder.
async function colours(page, png) {
  const data = Buffer.from(png).toString('base64');
  return page.evaluate(async (b64) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + b64;
    await image.decode();
    const c = document.createElement('canvas');
    c.width = image.width;
    c.height = image.height;
    const g = c.getContext('2d');
    g.drawImage(image, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < px.length; i += 4) seen.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
    return { count: seen.size, width: c.width, height: c.height };
  }, data);
}
// A finger's tap: down and up sent together, as a finger lifts without waiting for the page
// (puppeteer's own tap waits for the page to take the press first, and a software-rendered
// frame at 2 megapixels takes longer than a tap may last).
async function touch(page, x, y) {
  const session = page.cdp ?? (page.cdp = await page.createCDPSession());
  const point = [{ x, y, id: 1, radiusX: 1, radiusY: 1, force: 1 }];
  await Promise.all([
    session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point }),
    session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }),
  ]);
  await new Promise((ok) => setTimeout(ok, 250));  // a few frames for the game to take it
}
// The renderer's own reports and WebGL's console warnings (INVALID_ENUM, INVALID_OPERATION...).
const glErrors = (page) => page.lines.filter((l) => /hobrane: renderer:|WebGL: |GL_INVALID|incomplete/.test(l));

// --- the cases -------------------------------------------------------------------------------
const cases = [];
const test = (name, fn) => cases.push({ name, fn });
const assert = (ok, message) => { if (!ok) throw new Error(message); };
fs.mkdirSync(shotsDir, { recursive: true });

test('taptest_prints_the_desktops_lines', async () => {
  const page = await openPage();  // 1280 x 720, the desktop's window: the same taps
  await page.goto(base + 'index.html?seed=12345&taptest');
  await waitForLine(page, (l) => l.startsWith('EXIT '), 240000, 'EXIT');
  const webgl2 = await page.evaluate(() => !!document.getElementById('canvas').getContext('webgl2'));
  assert(webgl2, 'the canvas holds no WebGL 2 context');
  const lines = page.lines.filter((l) => l.startsWith('TAPTEST '));
  assert(JSON.stringify(lines) === JSON.stringify(golden('taptest_12345.txt')),
         `tap check lines differ:\n${lines.join('\n')}`);
  assert(page.lines.includes('EXIT 0'), `exit line: ${page.lines.filter((l) => l.startsWith('EXIT'))}`);
  assert(glErrors(page).length === 0, `GL errors: ${glErrors(page).join('; ')}`);
  await page.context.close();
});

test('simtest_prints_the_desktops_lines', async () => {
  const page = await openPage();
  await page.goto(base + 'index.html?simtest=600&seed=12345');
  await waitForLine(page, (l) => l.startsWith('EXIT '), 240000, 'EXIT');
  const lines = page.lines.filter((l) => l.startsWith('SIMTEST ') && !l.startsWith('SIMTEST timings:'));
  assert(JSON.stringify(lines) === JSON.stringify(golden('simtest_12345_600.txt')),
         `headless run lines differ:\n${lines.join('\n')}`);
  assert(page.lines.some((l) => /^SIMTEST timings: generate=\d+ms mesh=\d+ms sim=\d+ms$/.test(l)), 'no timing line');
  assert(page.lines.includes('EXIT 0'), 'no EXIT 0');
  await page.context.close();
});

// A headless run asked for more than a day runs one day, says so, and ends (it froze the tab
// on a blank page for good).
test('a_headless_run_longer_than_a_day_runs_one', async () => {
  const page = await openPage({ width: 480, height: 270 });
  await page.goto(base + 'index.html?simtest=1e9&seed=12345');
  await waitForLine(page, (l) => l.startsWith('EXIT '), 240000, 'EXIT');
  const said = golden('simtest_1e9_stderr.txt')[0];
  assert(page.lines.includes(said), `no word of the cut:\n${page.lines.join('\n')}`);
  assert(page.lines.some((l) => l.startsWith('SIMTEST result: seconds=86400 ')), `not a day:\n${page.lines.join('\n')}`);
  assert(page.lines.includes('EXIT 0'), 'no EXIT 0');
  await page.context.close();
});

// A shift played on the page by the director ends behind its report with the summary the
// desktop's headless run of that shift prints (the SHIFT line: three stars on its own par).
test('a_shift_played_on_the_page_ends_as_the_desktops', async () => {
  const page = await openPage({ width: 480, height: 270 });
  await page.goto(base + 'index.html?seed=7&auto&skip-briefing&shift=60&speed=40&quit-after-shift&mute');
  await waitForLine(page, (l) => l.startsWith('EXIT '), 240000, 'EXIT');
  const lines = page.lines.filter((l) => (l.startsWith('SIMTEST ') && !l.startsWith('SIMTEST timings:')) ||
                                          l.startsWith('SHIFT '));
  assert(JSON.stringify(lines) === JSON.stringify(golden('shift_7_60.txt')),
         `the played shift's lines differ:\n${lines.join('\n')}`);
  assert(page.lines.includes('EXIT 0'), 'no EXIT 0');
  await page.context.close();
});

test('a_seed_text_gives_the_desktops_level', async () => {
  const page = await openPage({ width: 480, height: 270 });
  // "Road Works!" as a form sends it: '+' for the space, %21 for the '!'.
  await page.goto(base + 'index.html?simtest=0&seed=Road+Works%21');
  await waitForLine(page, (l) => l.startsWith('EXIT '), 60000, 'EXIT');
  const lines = page.lines.filter((l) => l.startsWith('SIMTEST ') && !l.startsWith('SIMTEST timings:'));
  assert(JSON.stringify(lines) === JSON.stringify(golden('simtest_text_seed_0.txt')),
         `the seed text's level differs:\n${lines.join('\n')}`);
  await page.context.close();
});

// Without WEBGL_multi_draw the batches draw part by part; without a half-float colour buffer
// the scene is RGBA8 with no glow. Each way the level must still be drawn.
for (const [name, enable] of [['none', []], ['multi_draw', ['WEBGL_multi_draw']],
                              ['half_float', ['EXT_color_buffer_half_float']],
                              ['float', ['EXT_color_buffer_float']]]) {
  test(`renderer_without_optional_extensions_${name}`, async () => {
    // A small page: SwiftShader draws every pixel on the CPU.
    const page = await openPage({ width: 480, height: 270 });
    // The renderer asks for what it uses; an extension left out here is refused to it.
    await page.evaluateOnNewDocument((allowed) => {
      const all = ['WEBGL_multi_draw', 'EXT_color_buffer_half_float', 'EXT_color_buffer_float'];
      const original = WebGL2RenderingContext.prototype.getExtension;
      WebGL2RenderingContext.prototype.getExtension = function (n) {
        return all.includes(n) && !allowed.includes(n) ? null : original.call(this, n);
      };
      const supported = WebGL2RenderingContext.prototype.getSupportedExtensions;
      WebGL2RenderingContext.prototype.getSupportedExtensions = function () {
        return (supported.call(this) || []).filter((n) => !all.includes(n) || allowed.includes(n));
      };
    }, enable);
    await page.goto(base + 'index.html?seed=12345&auto&skip-briefing&hour=21&webgl-extensions=0');
    await waitForProbe(page, (s) => s.overlay === 'play' && s.frames_drawn > 10, 120000, 'a level in play');
    const shot = await page.screenshot({ type: 'png' });
    fs.writeFileSync(path.join(shotsDir, `extensions-${name}.png`), shot);
    const c = await colours(page, shot);
    assert(c.count > 1000, `only ${c.count} colours drawn`);
    const glow = await page.evaluate(() => {
      const gl = document.getElementById('canvas').getContext('webgl2');
      return gl.getExtension('EXT_color_buffer_half_float') !== null || gl.getExtension('EXT_color_buffer_float') !== null;
    });
    console.log(`  ${name}: ${c.count} colours, half-float targets ${glow ? 'on' : 'off (RGBA8, no glow)'}`);
    assert(glErrors(page).length === 0, `GL errors: ${glErrors(page).join('; ')}`);
    assert(page.errors.length === 0, `page errors: ${page.errors.join('; ')}`);
    await page.context.close();
  });
}

test('desktop_page_draws_a_level', async () => {
  const page = await openPage({ width: 1280, height: 720 });
  const started = Date.now();
  await page.goto(base + 'index.html?seed=12345&skip-briefing&hour=11&stats');
  await waitForProbe(page, (s) => s.overlay === 'play' && s.frames_drawn >= 1, 120000, 'the first frame in play');
  const firstFrame = Date.now() - started;
  // Long enough for the renderer's once-a-second figures (SwiftShader draws a few frames a second).
  await waitForProbe(page, (s) => s.frames_drawn >= 12, 120000, 'a second of frames');
  await new Promise((ok) => setTimeout(ok, 1200));
  const shot = await page.screenshot({ type: 'png' });
  fs.writeFileSync(path.join(shotsDir, 'web-desktop.png'), shot);
  const c = await colours(page, shot);
  assert(c.width === 1280 && c.height === 720, `screenshot ${c.width} x ${c.height}`);
  assert(c.count > 2000, `only ${c.count} colours`);
  const start = page.lines.find((l) => /^Level 12345: generate/.test(l));
  const cpu = page.lines.filter((l) => / cpu [0-9.]+ ms median/.test(l)).pop();
  console.log(`  page load to first frame in play: ${firstFrame} ms; ${start}; ${c.count} colours`);
  console.log(`  renderer: ${cpu}`);
  await page.context.close();
});

test('game_goes_on_after_a_lost_webgl_context', async () => {
  const page = await openPage({ width: 480, height: 270 });
  await page.goto(base + 'index.html?seed=12345&skip-briefing&hour=12');
  let s = await waitForProbe(page, (st) => st.overlay === 'play' && st.frames_drawn > 5, 120000, 'a level in play');
  await page.evaluate(() => {
    const gl = document.getElementById('canvas').getContext('webgl2');
    window.hobraneLose = gl.getExtension('WEBGL_lose_context');
    window.hobraneLose.loseContext();
  });
  await new Promise((ok) => setTimeout(ok, 500));
  const lost = await probe(page);
  await new Promise((ok) => setTimeout(ok, 500));
  const still = await probe(page);
  assert(still.frames_drawn <= lost.frames_drawn + 1, `frames drawn into a lost context: ${lost.frames_drawn} -> ${still.frames_drawn}`);
  page.lines.length = 0;
  await page.evaluate(() => window.hobraneLose.restoreContext());
  s = await waitForProbe(page, (st) => st.frames_drawn > still.frames_drawn + 10, 60000, 'frames after the restore');
  const shot = await page.screenshot({ type: 'png' });
  fs.writeFileSync(path.join(shotsDir, 'context-restored.png'), shot);
  const c = await colours(page, shot);
  assert(c.count > 1000, `only ${c.count} colours after the restore`);
  assert(glErrors(page).length === 0, `GL errors after the restore: ${glErrors(page).join('; ')}`);
  assert(page.lines.every((l) => !l.startsWith('EXIT')), `the game ended: ${page.lines.join('\n')}`);
  await page.context.close();
});

// Three losses of the WebGL context in play, each restored: the game is drawing again within
// RESTORE_BOUND_MS of every restore, its fifth frame too (so no stall after the first; a
// generous bound for a slow two-core machine, the figures are printed), a restore compiles no
// more shaders than the page's start did, the old context's objects are never named to the
// new one (no "does not belong to this context" warnings) nor kept in the page's GL tables,
// no GL error shows, the frame count goes on, and the page still draws the level.
test('lost_webgl_context_comes_back_quietly_and_quickly', async () => {
  const RESTORE_BOUND_MS = 3000;
  const page = await openPage({ width: 1280, height: 720 });
  await page.evaluateOnNewDocument(() => {
    window.hobraneCompiles = 0;
    const compile = WebGL2RenderingContext.prototype.compileShader;
    WebGL2RenderingContext.prototype.compileShader = function (shader) {
      window.hobraneCompiles += 1;
      return compile.call(this, shader);
    };
  });
  await page.goto(base + 'index.html?seed=12345&skip-briefing&hour=12');
  await waitForProbe(page, (st) => st.overlay === 'play' && st.frames_drawn > 20, 120000, 'a level in play');
  const compiles = () => page.evaluate(() => window.hobraneCompiles);
  const atStart = await compiles();
  // The WebGL objects Emscripten's GL tables hold for the program's names.
  const liveObjects = () => page.evaluate(() => ['buffers', 'programs', 'framebuffers', 'renderbuffers', 'textures',
                                                 'vaos'].reduce((n, k) => n + GL[k].filter((o) => o).length, 0));
  const objectsAtStart = await liveObjects();
  const first = [];
  const fifth = [];
  const perRestore = [];
  for (let cycle = 0; cycle < 3; ++cycle) {
    await page.evaluate(() => new Promise((ok) => {
      const canvas = document.getElementById('canvas');
      window.hobraneLoseContext ??= canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
      canvas.addEventListener('webglcontextlost', () => ok(), { once: true });
      window.hobraneLoseContext.loseContext();
    }));
    await new Promise((ok) => setTimeout(ok, 400));  // the game goes on unseen meanwhile
    const before = await compiles();
    // Timed inside the page, from restoreContext: each animation frame after one in which the
    // game drew reads a pixel back, which waits until the GPU has really drawn that frame.
    const times = await page.evaluate((limit) => new Promise((ok) => {
      const gl = document.getElementById('canvas').getContext('webgl2');
      const drawn = () => JSON.parse(Module.ccall('hobrane_probe', 'string', [], [])).frames_drawn;
      const count = drawn();
      let last = count;
      const seen = [];
      const start = performance.now();
      window.hobraneLoseContext.restoreContext();
      const look = () => {
        const now = drawn();
        if (now !== last) {
          const read = gl.getParameter(gl.READ_FRAMEBUFFER_BINDING);
          gl.bindFramebuffer(gl.READ_FRAMEBUFFER, null);
          gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
          gl.bindFramebuffer(gl.READ_FRAMEBUFFER, read);
          // A count that went back started again from 0.
          for (let k = now > last ? last : 0; k < now; ++k) seen.push({ frame: k + 1, ms: performance.now() - start });
          last = now;
        }
        if (seen.length >= 5 || performance.now() - start > limit) ok({ count, seen });
        else requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    }), 60000);
    assert(times.seen.length >= 5, `restore ${cycle + 1}: ${times.seen.length} frames in a minute`);
    assert(times.seen[0].frame === times.count + 1, `restore ${cycle + 1}: the frame count went from ${times.count} to ${times.seen[0].frame}`);
    first.push(Math.round(times.seen[0].ms));
    fifth.push(Math.round(times.seen[4].ms));
    perRestore.push((await compiles()) - before);
  }
  const median = (v) => [...v].sort((x, y) => x - y)[Math.floor(v.length / 2)];
  console.log(`  restoreContext to the first frame drawn: ${first.join(', ')} ms (median ${median(first)} ms); ` +
              `to the fifth: ${fifth.join(', ')} ms (median ${median(fifth)} ms)`);
  console.log(`  shaders compiled: ${atStart} by the level's start, ${perRestore.join(', ')} after each restore`);
  const objectsAfter = await liveObjects();
  console.log(`  GL objects held: ${objectsAtStart} before the first loss, ${objectsAfter} after the third restore`);
  const shot = await page.screenshot({ type: 'png' });
  fs.writeFileSync(path.join(shotsDir, 'context-restored-3x.png'), shot);
  const c = await colours(page, shot);
  const foreign = page.lines.filter((l) => /does not belong to this context/.test(l));
  assert(foreign.length === 0, `${foreign.length} warnings of old objects named to the new context: ${foreign[0]}`);
  assert(glErrors(page).length === 0, `GL errors: ${glErrors(page).join('; ')}`);
  assert(page.errors.length === 0, `page errors: ${page.errors.join('; ')}`);
  assert(fifth.every((ms) => ms <= RESTORE_BOUND_MS), `frames came back after ${first.join(', ')} ms, five after ${fifth.join(', ')} ms`);
  assert(perRestore.every((n) => n > 0 && n <= atStart), `shaders compiled: ${atStart} at the start, ${perRestore.join(', ')} per restore`);
  assert(objectsAfter < 2 * objectsAtStart, `GL objects held: ${objectsAtStart} before, ${objectsAfter} after`);
  assert(c.count > 2000, `only ${c.count} colours after three restores`);
  assert(page.lines.every((l) => !l.startsWith('EXIT')), `the game ended: ${page.lines.join('\n')}`);
  await page.context.close();
});

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

test('phone_plays_with_touches', async () => {
  const page = await openPage(PHONE);
  // The lowest quality level from the start: SwiftShader draws 2 megapixels on the CPU.
  await page.goto(base + 'index.html?quality=low');
  let s = await waitForProbe(page, (st) => st.overlay === 'title' && st.play && st.seed_field && st.frames_drawn > 5,
                             120000, 'the title menu');
  const size = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  assert(size[0] * size[1] <= 2.0e6 && size[0] > 390, `drawable ${size} is not the capped CSS size x 3`);
  fs.writeFileSync(path.join(shotsDir, 'web-phone-title.png'), await page.screenshot({ type: 'png' }));
  // A touch on the seed field gives the hidden text input the focus (a phone's keyboard opens
  // for it); what is typed there reaches the field.
  // The game takes the touch in its next frame, which a starved software renderer may draw
  // seconds later: wait for the focus to move rather than a fixed time.
  await touch(page, s.seed_field[0], s.seed_field[1]);
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'hobrane-text',
                             { timeout: 20000, polling: 100 }).catch(() => {});
  const focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
  assert(focused === 'hobrane-text', `the seed field's touch focused ${focused}, not the hidden text input`);
  await page.keyboard.type('12345', { delay: 30 });
  s = await waitForProbe(page, (st) => st.seed_digits === '12345', 10000, 'the typed seed in the field');
  await touch(page, s.play[0], s.play[1]);
  s = await waitForProbe(page, (st) => st.overlay === 'briefing', 60000, 'the briefing after PLAY');
  assert(s.seed === 12345, `PLAY started level ${s.seed}`);
  const blurred = await page.evaluate(() => document.activeElement && document.activeElement.id);
  assert(blurred !== 'hobrane-text', 'the hidden text input kept the focus in play');
  for (let i = 0; i < 6; ++i) await touch(page, 195, 600);
  s = await waitForProbe(page, (st) => st.overlay === 'play', 20000, 'play after six touches');
  // The view glides from the foreman to the start framing: aim once it stands still.
  let last = '';
  let since = Date.now();
  s = await waitForProbe(page, (st) => {
    const now = JSON.stringify(st.lights.map((l) => [l.x, l.y]));
    if (now !== last) {
      last = now;
      since = Date.now();
    }
    return Date.now() - since > 800;
  }, 20000, 'the view at rest');
  assert(s.lights.length === 2 && s.lights.every((l) => l.on_view),
         `a phone held upright must show both lights: ${JSON.stringify(s.lights)}`);
  // The touches have let the page start its sound.
  const audio = await page.evaluate(() => Module.hobraneAudio ? Module.hobraneAudio.context.state : 'none');
  console.log(`  sound after the touches: ${audio}`);
  const light = s.lights[0];
  const before = light.state;
  await touch(page, light.x, light.y);
  s = await waitForProbe(page, (st) => st.lights[0].state !== before, 5000, `light 0 (${light.x}, ${light.y}) switched`);
  await new Promise((ok) => setTimeout(ok, 1500));
  const shot = await page.screenshot({ type: 'png' });
  fs.writeFileSync(path.join(shotsDir, 'web-phone.png'), shot);
  const c = await colours(page, shot);
  assert(c.count > 2000, `only ${c.count} colours on the phone`);
  await page.context.close();
});

test('saved_levels_survive_reloads', async () => {
  const page = await openPage({ width: 480, height: 360 });
  // What the data folder held when the page started: IndexedDB's copy, read before main.
  const stored = () => page.evaluate(() => {
    try { return FS.readFile('/hobrane/levels.cfg', { encoding: 'utf8' }); } catch { return ''; }
  });
  const play = async (seed) => {
    await page.goto(base + `index.html?seed=${seed}&skip-briefing`);
    await waitForProbe(page, (s) => s.overlay === 'play' && s.seed === seed && s.frames_drawn > 5, 120000,
                       `level ${seed}`);
    await new Promise((ok) => setTimeout(ok, 1000));
    // The page is hidden (another tab, the home screen): the game saves the score, and the
    // page writes the folder back to IndexedDB.
    await page.evaluate(() => {
      window.hobraneSaves = 0;
      Module.onDataSaved = () => { window.hobraneSaves += 1; };
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      Object.defineProperty(document, 'hidden', { value: true, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.waitForFunction(() => window.hobraneSaves > 0, { timeout: 10000 });
  };
  await play(4242);
  await page.goto(base + 'index.html');
  await waitForProbe(page, (s) => s.overlay === 'title', 120000, 'the title menu');
  const first = await stored();
  assert(/\[seed_4242\][^[]*best_score=/.test(first), `no score of 4242 kept over a reload:\n${first}`);
  await play(777);
  // Two reloads later both levels are still there, each played once.
  for (let i = 0; i < 2; ++i) {
    await page.goto(base + 'index.html');
    await waitForProbe(page, (s) => s.overlay === 'title', 120000, 'the title menu');
  }
  const text = await stored();
  assert(/\[seed_4242\][^[]*plays=1\b/.test(text) && /\[seed_777\][^[]*plays=1\b/.test(text),
         `after two reloads:\n${text}`);
  await page.context.close();
});

test('service_worker_serves_the_page_offline', async () => {
  const page = await openPage({ width: 480, height: 360 });
  await page.goto(base + 'index.html');
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  // Once the worker has the files cached, the page loads with the server gone.
  await page.evaluate(async () => {
    for (let i = 0; i < 100; ++i) {
      const names = await caches.keys();
      if (names.length > 0 && (await (await caches.open(names[0])).keys()).length >= 5) return;
      await new Promise((ok) => setTimeout(ok, 100));
    }
  });
  await stopServer();
  try {
    page.lines.length = 0;
    await page.goto(base + 'index.html?seed=12345&taptest');
    await waitForLine(page, (l) => l.startsWith('EXIT '), 240000, 'EXIT offline');
    assert(page.lines.includes('EXIT 0'), `offline run: ${page.lines.join('\n')}`);
  } finally {
    await startServer();
  }
  await page.context.close();
});

// --- saves, however the page is left --------------------------------------------------------
// The data folder as the game sees it once the page has started (IndexedDB's copy and the
// page's own, reconciled).
const levelsText = (page) => page.evaluate(() => {
  try { return FS.readFile('/hobrane/levels.cfg', { encoding: 'utf8' }); } catch { return ''; }
});
const bestScore = (text, seed) => {
  const m = new RegExp(`\\[seed_${seed}\\][^[]*best_score=(-?\\d+)`).exec(text);
  return m ? Number(m[1]) : null;
};
// Writes a saved history through the page's own save path (the folder, then its two copies)
// and waits until IndexedDB has it too.
async function storeHistory(page, text) {
  await page.goto(base + 'index.html?simtest=0&seed=1');
  await waitForLine(page, (l) => l.startsWith('EXIT '), 60000, 'EXIT');
  await page.evaluate((t) => new Promise((ok) => {
    Module.onDataSaved = ok;
    FS.writeFile('/hobrane/levels.cfg', t);
    Module.hobraneSyncData();
  }), text);
}
// The page is hidden (another tab, the home screen), as the browser tells it.
const hide = (page) => page.evaluate(() => {
  Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
  Object.defineProperty(document, 'hidden', { value: true, configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
});
// A page of the same browser profile reading what is stored, after its start-up.
async function readBack(context) {
  const page = await pageIn(context, { width: 320, height: 240 });
  await page.goto(base + 'index.html?simtest=0&seed=1');
  await page.waitForFunction(() => document.getElementById('log').textContent.includes('EXIT '), { timeout: 60000 });
  const text = await levelsText(page);
  await page.close();
  return text;
}

const OLD_BEST = -1000000;
const LEAVE_SEED = 5150;
const levelHistory = (seed, best) => `[seed_${seed}]\nseed=${seed}\nplays=1\nlast_played=1700000000\nbest_score=${best}\n`;
// Each way a player leaves the page, right after the level has run a little: what the game
// saves as the page goes (the score: any is a new best over OLD_BEST) must be there next time.
for (const [way, leave] of [
  ['reload', (page) => page.reload()],
  ['back', (page) => page.goBack()],  // to the page before it
  ['link', async (page) => {
    await page.evaluate((href) => {
      const a = document.createElement('a');
      a.href = href;
      a.id = 'away';
      a.textContent = 'away';
      a.style.cssText = 'position:fixed;left:10px;top:10px;z-index:9;font-size:20px;background:#fff';
      document.body.appendChild(a);
    }, base + 'elsewhere.html');
    await Promise.all([page.waitForNavigation(), page.click('#away')]);
  }],
  ['close', (page) => page.close()],
  // Hidden, then gone without another word (a phone drops a background tab) before IndexedDB
  // had the save: its writes fail from the hide on, and the renderer is killed after it.
  ['hide_then_killed', async (page) => {
    await page.evaluate(() => {
      IDBDatabase.prototype.transaction = function () { throw new DOMException('held up by the test', 'AbortError'); };
    });
    await hide(page);
    const session = await page.createCDPSession();
    await Promise.race([session.send('Page.crash').catch(() => {}), new Promise((ok) => setTimeout(ok, 2000))]);
  }],
]) {
  test(`a_new_best_score_survives_leaving_by_${way}`, async () => {
    const page = await openPage({ width: 320, height: 240 });
    await page.goto(base + 'elsewhere.html');
    await storeHistory(page, levelHistory(LEAVE_SEED, OLD_BEST));
    await page.goto(base + `index.html?seed=${LEAVE_SEED}&skip-briefing&quality=low`);
    await waitForProbe(page, (s) => s.overlay === 'play' && s.frames_drawn > 5, 120000, `level ${LEAVE_SEED}`);
    await new Promise((ok) => setTimeout(ok, 1000));
    // Up to here only the level's start is saved: the score is saved as the page goes.
    assert(bestScore(await levelsText(page), LEAVE_SEED) === OLD_BEST, 'the score was saved before the page went');
    await leave(page);
    const text = await readBack(page.context);
    const best = bestScore(text, LEAVE_SEED);
    assert(best !== null && best > OLD_BEST, `left by ${way}, the stored best is ${best}:\n${text}`);
    await page.context.close();
  });
}

// Two tabs of the game: each saves from the newest records, the other tab's included, as two
// desktop windows do.
test('two_tabs_keep_each_others_levels', async () => {
  const first = await openPage({ width: 320, height: 240 });
  await first.goto(base + 'index.html?seed=4101&skip-briefing&quality=low');
  await waitForProbe(first, (s) => s.overlay === 'play' && s.frames_drawn > 3, 120000, 'level 4101');
  // The second tab in front (the first goes to the background and saves) plays another level.
  const second = await pageIn(first.context, { width: 320, height: 240 });
  await second.goto(base + 'index.html?seed=4102&skip-briefing&quality=low');
  await waitForProbe(second, (s) => s.overlay === 'play' && s.frames_drawn > 3, 120000, 'level 4102');
  // Back to the first tab, which read its folder before the second tab played: its next save
  // must not drop the second tab's level.
  await first.bringToFront();
  const drawn = (await probe(first)).frames_drawn;
  await waitForProbe(first, (s) => s.frames_drawn > drawn + 3, 60000, 'the first tab drawing again');
  await hide(first);
  await new Promise((ok) => setTimeout(ok, 300));
  const text = await readBack(first.context);
  assert(/\[seed_4101\][^[]*best_score=/.test(text) && /\[seed_4102\][^[]*plays=1\b/.test(text),
         `after both tabs played and the first saved its score again:\n${text}`);
  await first.context.close();
});

// A history that could not be read is never written over: the visit keeps nothing and says so.
test('an_unreadable_history_is_not_written_over', async () => {
  const page = await openPage({ width: 480, height: 360 });
  const original = levelHistory(4242, 1234);
  await storeHistory(page, original);
  // The next page's first opening of IndexedDB fails (the read before the game starts); later
  // ones would work, as after a passing fault.
  const broken = await pageIn(page.context, { width: 480, height: 360 });
  await broken.evaluateOnNewDocument(() => {
    const open = IDBFactory.prototype.open;
    let failed = false;
    IDBFactory.prototype.open = function (...args) {
      if (!failed) {
        failed = true;
        throw new DOMException('refused by the test', 'UnknownError');
      }
      return open.apply(this, args);
    };
  });
  await broken.goto(base + 'index.html?seed=777&skip-briefing&quality=low');
  await waitForProbe(broken, (s) => s.overlay === 'play' && s.frames_drawn > 5, 120000, 'level 777');
  const notice = await broken.evaluate(() => {
    const n = document.getElementById('notice');
    if (!n) return { shown: false, text: '' };
    const r = n.getBoundingClientRect();
    return { shown: !n.hidden && r.height > 0 && r.top >= 0 && r.bottom <= innerHeight, text: n.textContent };
  });
  fs.writeFileSync(path.join(shotsDir, 'unreadable-history-notice.png'), await broken.screenshot({ type: 'png' }));
  await hide(broken);  // the game saves its score, which must go nowhere
  await new Promise((ok) => setTimeout(ok, 1000));
  await broken.close();
  const text = await readBack(page.context);
  assert(text === original, `the stored history changed:\n${text}`);
  assert(notice.shown && /could not be read/.test(notice.text) && /Reload/.test(notice.text),
         `the page does not say the saved levels were not read: ${JSON.stringify(notice)}`);
  await page.context.close();
});

// --- Back ---------------------------------------------------------------------------------------
test('back_pauses_the_game_and_a_second_back_resumes', async () => {
  const page = await openPage({ width: 480, height: 360, hasTouch: true });
  await page.goto(base + 'elsewhere.html');
  await page.goto(base + 'index.html?seed=12345&skip-briefing&quality=low');
  await waitForProbe(page, (s) => s.overlay === 'play' && s.frames_drawn > 5, 120000, 'a level in play');
  const entries = await page.evaluate(() => history.length);
  // Touches of the game (the player plays): the game's history entry goes up with the first.
  await touch(page, 240, 300);
  await touch(page, 250, 300);
  assert(await page.evaluate(() => history.length) === entries + 1, 'no history entry for the game after a touch');
  await page.goBack();
  await waitForProbe(page, (s) => s.overlay === 'pause', 10000, 'paused by Back');
  assert(page.url().includes('seed=12345'), `Back left the game for ${page.url()}`);
  await page.goBack();
  await waitForProbe(page, (s) => s.overlay === 'play', 10000, 'resumed by a second Back');
  assert(page.url().includes('seed=12345'), `the second Back left the game for ${page.url()}`);
  // No touch since: the next Back leaves, as the player pressing it again expects.
  await page.goBack();
  assert(page.url().endsWith('/elsewhere.html'), `the third Back stayed at ${page.url()}`);
  await page.context.close();
});

// An Android keyboard may still hold the typed seed as an open composition when PLAY is
// touched: the seed is the one in the field as shown, not a random level.
test('a_seed_still_being_composed_counts_when_play_is_touched', async () => {
  const page = await openPage(PHONE);
  await page.goto(base + 'index.html?quality=low');
  let s = await waitForProbe(page, (st) => st.overlay === 'title' && st.play && st.seed_field && st.frames_drawn > 5,
                             120000, 'the title menu');
  await touch(page, s.seed_field[0], s.seed_field[1]);
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'hobrane-text',
                             { timeout: 20000, polling: 100 });
  // The keyboard composes "4242" in the hidden text input and never ends the composition.
  await page.evaluate(() => {
    const field = document.getElementById('hobrane-text');
    field.dispatchEvent(new CompositionEvent('compositionstart', { data: '' }));
    field.value = '4242';
    field.dispatchEvent(new CompositionEvent('compositionupdate', { data: '4242' }));
    field.dispatchEvent(new InputEvent('input', { data: '4242', isComposing: true }));
  });
  await new Promise((ok) => setTimeout(ok, 500));
  await touch(page, s.play[0], s.play[1]);
  s = await waitForProbe(page, (st) => st.overlay === 'briefing', 60000, 'the briefing after PLAY');
  assert(s.seed === 4242, `PLAY with "4242" still composing started level ${s.seed}`);
  await page.context.close();
});

// --- out of sight ------------------------------------------------------------------------------
// A hidden page (another tab, the home screen) pauses a level in play, and the page seen again
// stays paused until the player resumes; a page that loses the keys (window blur) pauses too.
test('hiding_the_page_pauses_the_game_until_the_player_resumes', async () => {
  const page = await openPage({ width: 480, height: 360 });
  for (const how of ['visibilitychange', 'blur']) {
    await page.goto(base + 'index.html?seed=12345&skip-briefing&quality=low');
    await waitForProbe(page, (s) => s.overlay === 'play' && s.frames_drawn > 5, 120000, `a level in play (${how})`);
    if (how === 'visibilitychange') {
      await hide(page);
    } else {
      await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    }
    await waitForProbe(page, (s) => s.overlay === 'pause', 10000, `paused by ${how}`);
    // Seen again and given the keys: the pause menu stays until the player's RESUME.
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
      Object.defineProperty(document, 'hidden', { value: false, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
      window.dispatchEvent(new Event('focus'));
    });
    await new Promise((ok) => setTimeout(ok, 1500));
    await waitForProbe(page, (s) => s.overlay === 'pause', 1000, `still paused after ${how}`);
  }
  await page.context.close();
});

// --- the service worker ----------------------------------------------------------------------
// A static server as most hosts run one: Last-Modified from the files' dates, If-Modified-Since
// answered with 304, and no Cache-Control, so the browser may keep a file a tenth of its age
// without asking (python -m http.server, a default nginx).
function plainServer(dir) {
  return http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(dir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const modified = new Date(Math.floor(fs.statSync(file).mtimeMs / 1000) * 1000);
    const since = Date.parse(req.headers['if-modified-since'] ?? '');
    if (!Number.isNaN(since) && since >= modified.getTime()) {
      res.writeHead(304, { 'Last-Modified': modified.toUTCString() });
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream',
                         'Content-Length': fs.statSync(file).size, 'Last-Modified': modified.toUTCString() });
    fs.createReadStream(file).pipe(res);
  });
}
const SITE_FILES = ['index.html', 'hobrane.js', 'hobrane.wasm', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png',
                    'sw.js'];
// A wasm custom section: the build's marker, which the page's compiled module carries.
function wasmMarker(text) {
  const name = Buffer.from('hobrane-build');
  const payload = Buffer.from(text);
  const body = Buffer.concat([Buffer.from([name.length]), name, payload]);
  return Buffer.concat([Buffer.from([0, body.length]), body]);
}

test('a_new_build_reaches_a_returning_player', async () => {
  // The old build, deployed ten days ago.
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'hobrane-site-'));
  const tenDaysAgo = new Date(Date.now() - 10 * 24 * 3600 * 1000);
  for (const f of SITE_FILES) {
    fs.copyFileSync(path.join(buildDir, f), path.join(site, f));
    fs.utimesSync(path.join(site, f), tenDaysAgo, tenDaysAgo);
  }
  const plain = plainServer(site);
  const plainSockets = new Set();
  plain.on('connection', (c) => { plainSockets.add(c); c.on('close', () => plainSockets.delete(c)); });
  await new Promise((ok) => plain.listen(0, '127.0.0.1', ok));
  const plainPort = plain.address().port;
  const stopPlain = () => new Promise((ok) => { plain.close(ok); for (const c of plainSockets) c.destroy(); });
  const page = await openPage({ width: 320, height: 240 });
  try {
    // Which build each visit ran: the page's marker, the script's and the compiled module's.
    await page.evaluateOnNewDocument(() => {
      const record = (result) => {
        const module = result instanceof WebAssembly.Instance ? null : result.module;
        if (module) {
          window.hobraneWasmBuild = WebAssembly.Module.customSections(module, 'hobrane-build')
            .map((b) => new TextDecoder().decode(b)).join(',') || 'old';
        }
        return result;
      };
      for (const name of ['instantiate', 'instantiateStreaming']) {
        const original = WebAssembly[name];
        WebAssembly[name] = function (...args) { return original.apply(this, args).then(record); };
      }
    });
    const url = `http://127.0.0.1:${plainPort}/index.html?simtest=0&seed=1`;
    const visit = async () => {
      page.lines.length = 0;
      await page.goto(url);
      await waitForLine(page, (l) => l.startsWith('EXIT '), 60000, 'EXIT');
      return page.evaluate(() => [document.querySelector('meta[name=hobrane-build]')?.content ?? 'old',
                                  window.hobraneScriptBuild ?? 'old', window.hobraneWasmBuild ?? 'none'].join(' '));
    };
    const cacheHolds = (marker) => page.evaluate(async (m) => {
      const names = (await caches.keys()).filter((n) => n.startsWith('hobrane-'));
      if (names.length !== 1) return false;
      const wasm = await (await caches.open(names[0])).match('hobrane.wasm');
      if (!wasm) return false;
      const bytes = new Uint8Array(await wasm.arrayBuffer());
      const tail = new TextDecoder().decode(bytes.slice(-m.length));
      return (await (await caches.open(names[0])).keys()).length === 7 && (m === '' || tail === m);
    }, marker);
    assert(await visit() === 'old old old', 'the first visit did not run the old build');
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    await page.waitForFunction(async () => {
      const names = await caches.keys();
      return names.length === 1 && (await (await caches.open(names[0])).keys()).length === 7;
    }, { timeout: 30000, polling: 200 });
    // The new build: the same files with a marker each and a worker with a new cache name,
    // dated now.
    const html = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
    fs.writeFileSync(path.join(site, 'index.html'), html.replace('<head>', '<head>\n<meta name="hobrane-build" content="new">'));
    fs.appendFileSync(path.join(site, 'hobrane.js'), '\nwindow.hobraneScriptBuild = "new";\n');
    fs.appendFileSync(path.join(site, 'hobrane.wasm'), wasmMarker('new'));
    const worker = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
    fs.writeFileSync(path.join(site, 'sw.js'), worker.replace(/const CACHE = 'hobrane-([0-9a-f]+)'/, "const CACHE = 'hobrane-$1-new'"));
    assert(fs.readFileSync(path.join(site, 'sw.js'), 'utf8') !== worker, 'the worker has no cache name to change');
    const seen = [];
    for (let i = 0; i < 3; ++i) seen.push(await visit());
    // The new worker in charge: its cache alone.
    await page.waitForFunction(async () => {
      const names = await caches.keys();
      return names.length === 1 && names[0].endsWith('-new');
    }, { timeout: 30000, polling: 200 }).catch(() => {});
    const cachesNow = await page.evaluate(async () => {
      const out = [];
      for (const n of await caches.keys()) {
        const c = await caches.open(n);
        const w = await c.match('hobrane.wasm');
        const b = w ? new Uint8Array(await w.arrayBuffer()) : new Uint8Array();
        out.push(`${n}: ${(await c.keys()).length} files, hobrane.wasm ends "${new TextDecoder().decode(b.slice(-3))}"`);
      }
      return out.join('; ');
    });
    assert(await cacheHolds('new'), `the new cache does not hold the new hobrane.wasm: ${cachesNow}; runs ${seen.join('; ')}`);
    await stopPlain();
    seen.push(await visit());
    console.log(`  builds run (page, script, module): ${seen.join('; ')}`);
    assert(seen.slice(1).every((v) => v === 'new new new'), `the new build did not reach the player: ${seen.join('; ')}`);
  } finally {
    await stopPlain().catch(() => {});
    fs.rmSync(site, { recursive: true, force: true });
    await page.context.close();
  }
});

test('one_cached_page_for_many_queries', async () => {
  const page = await openPage({ width: 320, height: 240 });
  const queries = ['?simtest=0&seed=9', '?seed=9&simtest=0', '?simtest=0&seed=12345&taptest', '?simtest=0&seed=my+road'];
  for (const q of queries) {
    page.lines.length = 0;
    await page.goto(base + 'index.html' + q);
    await waitForLine(page, (l) => l.startsWith('EXIT '), 60000, `EXIT ${q}`);
    if (q === queries[0]) await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  }
  const keys = await page.evaluate(async () => {
    const names = (await caches.keys()).filter((n) => n.startsWith('hobrane-'));
    const all = [];
    for (const n of names) all.push(...(await (await caches.open(n)).keys()).map((r) => r.url));
    return all;
  });
  assert(keys.every((k) => !k.includes('?')), `pages kept per query:\n${keys.join('\n')}`);
  assert(keys.length === 7, `the cache holds ${keys.length} files:\n${keys.join('\n')}`);
  // A query never seen before is served offline from the one copy.
  await stopServer();
  try {
    page.lines.length = 0;
    await page.goto(base + 'index.html?simtest=0&seed=31337');
    await waitForLine(page, (l) => l.startsWith('EXIT '), 60000, 'EXIT offline');
    assert(page.lines.includes('EXIT 0'), `offline run: ${page.lines.join('\n')}`);
  } finally {
    await startServer();
  }
  await page.context.close();
});

// --- a page for every ending ---------------------------------------------------------------
// The panel over the page: shown, inside the viewport, its text readable (not below 13 px)
// and its box scrolling when the text is longer than the page.
const panelState = (page) => page.evaluate(() => {
  const panel = document.getElementById('panel');
  const box = panel.querySelector('.box');
  const r = box.getBoundingClientRect();
  const sizes = [...box.querySelectorAll('h1, p, .printed div')].map((e) => parseFloat(getComputedStyle(e).fontSize));
  const before = box.scrollTop;
  box.scrollTop = box.scrollHeight;
  const scrolls = box.scrollTop > before;
  box.scrollTop = before;
  return {
    shown: !panel.hidden && r.width > 0,
    inside: r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5,
    smallest: Math.min(...sizes),
    long: box.scrollHeight > box.clientHeight + 1,
    scrolls,
    kind: panel.className,
    title: document.getElementById('panel-title').textContent,
    advice: document.getElementById('panel-advice').textContent,
    text: document.getElementById('panel-text').innerText,
    lastLine: document.getElementById('log').textContent.trimEnd().split('\n').pop(),
  };
});
const ENDINGS = [
  { name: 'no_webgl2', query: '?seed=12345', lastLine: 'EXIT 1', title: /needs WebGL 2/, advice: /reload/i,
    text: /no WebGL 2 context/,
    before: (page) => page.evaluateOnNewDocument(() => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        return type === 'webgl2' ? null : getContext.call(this, type, ...rest);
      };
    }) },
  { name: 'abort', query: '?seed=12345&skip-briefing&quality=low', lastLine: /^(ABORT |Aborted\()/, title: /stopped/, advice: /Reload/,
    text: /a test of the stop/,
    during: (page) => page.evaluate(() => { try { Module.abort('a test of the stop'); } catch { /* it throws */ } }) },
  { name: 'script_error', query: '?seed=12345&skip-briefing&quality=low', lastLine: /./, title: /stopped/, advice: /Reload/,
    text: /a WebGL call that threw/,
    before: (page) => page.evaluateOnNewDocument(() => {
      const clear = WebGL2RenderingContext.prototype.clear;
      WebGL2RenderingContext.prototype.clear = function (...args) {
        if (window.hobraneBreakGl) throw new Error('a WebGL call that threw');
        return clear.apply(this, args);
      };
    }),
    during: (page) => page.evaluate(() => { window.hobraneBreakGl = true; }) },
  { name: 'help', query: '?help', lastLine: 'EXIT 0', title: /options/, advice: /index\.html\?seed=12345/,
    text: /--seed=TEXT[\s\S]*--quality=/ },
  { name: 'simtest', query: '?simtest=60&seed=12345', lastLine: 'EXIT 0', title: /headless run/, advice: /play/,
    text: /^SIMTEST seed=12345 [\s\S]*SIMTEST timings:/m },
];
for (const [size, viewport] of [['phone', PHONE], ['desktop', { width: 1280, height: 720 }]]) {
  test(`every_ending_shows_a_panel_${size}`, async () => {
    for (const ending of ENDINGS) {
      const page = await openPage(viewport);
      if (ending.before) await ending.before(page);
      await page.goto(base + 'index.html' + ending.query);
      if (ending.during) {
        await waitForProbe(page, (s) => s.overlay === 'play' && s.frames_drawn > 3, 120000, 'a level in play');
        await ending.during(page);
      }
      await page.waitForFunction(() => !document.getElementById('panel').hidden, { timeout: 60000, polling: 100 })
        .catch(() => {});
      const p = await panelState(page);
      fs.writeFileSync(path.join(shotsDir, `ending-${ending.name}-${size}.png`), await page.screenshot({ type: 'png' }));
      const what = `${ending.name} (${size}): ${JSON.stringify({ ...p, text: p.text.slice(0, 300) })}`;
      assert(p.shown && p.inside, `no panel in view: ${what}`);
      assert(ending.title.test(p.title) && ending.advice.test(p.advice) && ending.text.test(p.text), `panel words: ${what}`);
      assert(p.smallest >= 13, `text of ${p.smallest} px: ${what}`);
      assert(!p.long || p.scrolls, `a long panel that does not scroll: ${what}`);
      const last = ending.lastLine;
      assert(typeof last === 'string' ? p.lastLine === last : last.test(p.lastLine), `last line of the log: ${what}`);
      if (ending.name === 'help' && size === 'phone') assert(p.long, 'the help fits a phone without scrolling?');
      await page.context.close();
    }
  });
}

// --- the address's options ---------------------------------------------------------------------
test('unknown_options_are_named_as_on_the_desktop', async () => {
  const page = await openPage({ width: 390, height: 844 });
  await page.goto(base + 'index.html?sed=5&Seed=6&-seed=7&frobnicate&stats&webgl-extensions=0&seed=3&skip-briefing&quality=low');
  await waitForProbe(page, (s) => s.overlay === 'play' && s.seed === 3, 120000, 'level 3 in play');
  const warned = page.lines.filter((l) => l.startsWith('hobrane: unknown option'));
  const expected = [
    'hobrane: unknown option "--sed" ignored; did you mean --seed?',
    'hobrane: unknown option "--Seed" ignored; did you mean --seed?',
    'hobrane: unknown option "-seed" ignored; did you mean --seed?',
    'hobrane: unknown option "--frobnicate" ignored',
  ];
  assert(JSON.stringify(warned) === JSON.stringify(expected), `warnings:\n${warned.join('\n')}`);
  const shown = await page.evaluate(() => !document.getElementById('notice').hidden &&
                                        document.getElementById('notice-lines').textContent);
  assert(shown && expected.every((l) => shown.includes(l)), `the page does not show them: ${shown}`);
  fs.writeFileSync(path.join(shotsDir, 'unknown-options-phone.png'), await page.screenshot({ type: 'png' }));
  await page.context.close();
});

// A shift's options reach the game as the desktop's command line gives them: the game reads
// ?daily and ?shift (no warning about either) and plays the level asked for; a replay that is
// not the game's text and an option naming a file are left out, each with its warning.
test('shift_options_reach_the_game', async () => {
  const warnings = (page) => page.lines.filter((l) => /^hobrane: (unknown option|ignored)/.test(l));
  const cases = [
    { query: '?daily&quality=low', started: (s) => s.overlay !== 'starting', warned: [] },
    { query: '?daily=2027-01-04&quality=low', started: (s) => s.overlay !== 'starting', warned: [] },
    { query: '?seed=42&shift=20&quality=low', started: (s) => s.seed === 42 && ['briefing', 'play'].includes(s.overlay),
      warned: [] },
    { query: '?seed=42&shift=20&skip-briefing&quality=low&replay=AQ%3D%3D&record=%2Fhobrane%2Flevels.cfg',
      started: (s) => s.seed === 42 && s.overlay === 'play',
      warned: ['hobrane: ignored the address\'s replay: a replay\'s text holds only letters, digits, \'-\' and \'_\'',
               'hobrane: ignored "--record": a page\'s address names no file (a replay comes as ?replay=TEXT)'] },
  ];
  for (const c of cases) {
    const page = await openPage({ width: 480, height: 360 });
    await page.goto(base + 'index.html' + c.query);
    const s = await waitForProbe(page, c.started, 120000, `the game started by ${c.query}`);
    assert(JSON.stringify(warnings(page)) === JSON.stringify(c.warned), `${c.query}: warnings:\n${warnings(page).join('\n')}`);
    if (c.warned.length > 0) {
      const shown = await page.evaluate(() => !document.getElementById('notice').hidden &&
                                            document.getElementById('notice-lines').textContent);
      assert(shown && c.warned.every((l) => shown.includes(l)), `${c.query}: the page does not show them: ${shown}`);
    }
    assert(page.errors.length === 0, `${c.query}: page errors: ${page.errors.join('; ')}`);
    assert(page.lines.every((l) => !l.startsWith('EXIT') && !l.startsWith('ABORT')), `${c.query}: the game ended:\n${page.lines.join('\n')}`);
    console.log(`  ${c.query}: ${s.overlay}, level ${s.seed}`);
    await page.context.close();
  }
});

// Share through the platform as the game calls it, in headless Chromium: without a share sheet
// the text goes to the clipboard; with one (stubbed here) the sheet is asked for only right
// after a press, and a sheet that is refused or fails copies the text after all, while one the
// player closes leaves the clipboard as it was. The page's address comes without its query
// and fragment.
test('share_falls_back_to_the_clipboard', async () => {
  const COPIED = 0;
  const SHARED = 1;
  const page = await openPage({ width: 480, height: 360 });
  await page.context.overridePermissions(base, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await page.goto(base + 'index.html?quality=low#somewhere');
  await waitForProbe(page, (s) => s.overlay === 'title', 120000, 'the title menu');
  await page.bringToFront();
  const address = await page.evaluate(() => Module.ccall('hobrane_web_page_address', 'string', [], []));
  assert(address === base + 'index.html', `the page's address: ${address}`);
  const native = await page.evaluate(() => typeof navigator.share);
  console.log(`  navigator.share in headless Chromium: ${native}`);
  // A press of the page's own (not the game's canvas): the browser's leave to open a sheet.
  await page.evaluate(() => {
    const b = document.createElement('button');
    b.id = 'press';
    b.style.cssText = 'position:fixed;left:0;top:0;width:40px;height:40px;z-index:9';
    document.body.appendChild(b);
  });
  // Puppeteer's own evaluate counts as a press (a user gesture): in the cases below the page is
  // asked through the protocol without one, so only the clicks press.
  const cdp = await page.createCDPSession();
  const inPage = async (expression) => {
    const r = await cdp.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true, userGesture: false });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
    return r.result.value;
  };
  const clipboard = () => inPage('navigator.clipboard.readText()');
  const cases = [
    // The browser as it is: Chromium on Linux has no share sheet.
    { name: 'no sheet', sheet: null, press: true, answer: COPIED, calls: 0, clipboard: 'line' },
    { name: 'a sheet, long after any press', sheet: 'resolve', press: false, answer: COPIED, calls: 0, clipboard: 'line' },
    { name: 'a sheet that cannot take text', sheet: 'resolve', canShare: false, press: true, answer: COPIED, calls: 0,
      clipboard: 'line' },
    { name: 'a sheet that sends it', sheet: 'resolve', press: true, answer: SHARED, calls: 1, clipboard: 'before' },
    { name: 'a sheet refused', sheet: 'NotAllowedError', press: true, answer: SHARED, calls: 1, clipboard: 'line' },
    { name: 'a sheet that fails', sheet: 'DataError', press: true, answer: SHARED, calls: 1, clipboard: 'line' },
    { name: 'a sheet the player closes', sheet: 'AbortError', press: true, answer: SHARED, calls: 1, clipboard: 'before' },
  ];
  let n = 0;
  for (const c of cases) {
    const line = `HOBRANE 2027-01-04 \u2605\u2605\u2606 ${41 + n++} cars \u00b7 1 crash \u00b7 par 40`;
    await inPage("navigator.clipboard.writeText('before')");
    await inPage(`(() => {
      const sheet = ${JSON.stringify(c.sheet)};
      const canShare = ${JSON.stringify(c.canShare ?? true)};
      window.hobraneSheet = [];
      if (sheet === null) {
        if (typeof navigator.share !== 'undefined') throw new Error('this browser has a share sheet');
        return;
      }
      Object.defineProperty(navigator, 'share', { configurable: true, value: (data) => {
        window.hobraneSheet.push(data);
        return sheet === 'resolve' ? Promise.resolve() : Promise.reject(new DOMException('no', sheet));
      } });
      Object.defineProperty(navigator, 'canShare', { configurable: true, value: () => canShare });
    })()`);
    if (c.press) {
      await page.click('#press');
    } else {
      for (let i = 0; i < 150 && await inPage('navigator.userActivation.isActive'); ++i) {
        await new Promise((ok) => setTimeout(ok, 100));
      }
    }
    const active = await inPage('navigator.userActivation.isActive');
    assert(active === c.press, `${c.name}: the page ${active ? 'may' : 'may not'} open a sheet`);
    const answer = await inPage(`Module.ccall('hobrane_web_share', 'number', ['string'], [${JSON.stringify(line)}])`);
    const expected = c.clipboard === 'line' ? line : 'before';
    let now = await clipboard();
    for (let i = 0; i < 20 && now !== expected; ++i) {
      await new Promise((ok) => setTimeout(ok, 100));
      now = await clipboard();
    }
    await new Promise((ok) => setTimeout(ok, 300));  // nothing late changes it either
    now = await clipboard();
    const calls = await inPage('window.hobraneSheet');
    const what = `${c.name}: answered ${answer}, the sheet got ${JSON.stringify(calls)}, the clipboard holds "${now}"`;
    assert(answer === c.answer, what);
    assert(calls.length === c.calls && calls.every((d) => d.text === line), what);
    assert(now === expected, what);
    console.log(`  ${what}`);
  }
  assert(page.errors.length === 0, `page errors: ${page.errors.join('; ')}`);
  await page.context.close();
});

test('a_screenshot_becomes_a_download', async () => {
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'hobrane-downloads-'));
  const page = await openPage({ width: 320, height: 240 });
  try {
    await page.context.setDownloadBehavior({ policy: 'allow', downloadPath: downloads });
    // The path's last part names the download; no file of the page's is written, so an address
    // naming the saved levels leaves them as they were.
    await storeHistory(page, levelHistory(99, 5));
    for (const [given, name] of [['shots/view.png', 'view.png'], ['/hobrane/levels.cfg', 'levels.cfg']]) {
      page.lines.length = 0;
      await page.goto(base + `index.html?seed=12345&skip-briefing&quality=low&shot-delay=0.5&screenshot=${encodeURIComponent(given)}`);
      await waitForLine(page, (l) => l.startsWith('EXIT '), 120000, 'EXIT');
      assert(page.lines.includes('EXIT 0'), `the screenshot run: ${page.lines.join('\n')}`);
      assert(page.lines.some((l) => l.startsWith(`Saved screenshot to the browser's downloads as ${name} `)),
             `no word of the download: ${page.lines.join('\n')}`);
      assert(!page.lines.some((l) => l.includes(`Saved screenshot to ${given}`)),
             `a file of the page's memory announced as saved: ${page.lines.join('\n')}`);
      const file = path.join(downloads, name);
      for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await new Promise((ok) => setTimeout(ok, 100));
      assert(fs.existsSync(file), `no ${name} in the downloads: ${fs.readdirSync(downloads)}`);
      const png = fs.readFileSync(file);
      const size = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
      assert(png.subarray(1, 4).toString() === 'PNG' && png.readUInt32BE(16) === size[0] && png.readUInt32BE(20) === size[1],
             `${name} is not a ${size} PNG`);
      fs.rmSync(file);
    }
    const kept = await levelsText(page);
    assert(!kept.includes('PNG') && bestScore(kept, 99) === 5, `the saved levels were written over:\n${kept}`);
  } finally {
    fs.rmSync(downloads, { recursive: true, force: true });
    await page.context.close();
  }
});

// --- run them ----------------------------------------------------------------------------------
let passed = 0;
let failed = 0;
for (const c of cases) {
  if (only && !only.includes(c.name)) continue;
  const started = Date.now();
  try {
    await c.fn();
    ++passed;
    console.log(`PASS ${c.name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (e) {
    ++failed;
    console.log(`FAIL ${c.name} (${((Date.now() - started) / 1000).toFixed(1)} s): ${e.message}`);
  }
}
await browser.close();
await stopServer();
fs.rmSync(profileDir, { recursive: true, force: true });
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
