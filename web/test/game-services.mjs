// A real Redis and the real game-services server for the page test, on free loopback ports, the
// server answering pages of `origin` (its --allow-origin), each in a scratch folder removed at the
// end; as the native services tests start theirs.
//
//   const services = await startServices({ bin, redisConf, origin });
//   services.url                       // http://127.0.0.1:PORT, the address the game is given
//   await services.top('Top Score')    // the board's top entries, read from the server itself
//   services.stop()                    // the server and Redis end; safe to call twice
import { spawn } from 'node:child_process';
import { createServer as createHttpServer, get } from 'node:http';
import { createConnection, createServer } from 'node:net';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// A port free now (another program may take it before Redis does: the start is then tried again).
const freePort = () => new Promise((ok, fail) => {
  const s = createServer();
  s.on('error', fail);
  s.listen(0, '127.0.0.1', () => {
    const { port } = s.address();
    s.close(() => ok(port));
  });
});

// True once a Redis answers PING on the port.
const redisAnswers = (port) => new Promise((ok) => {
  const c = createConnection({ host: '127.0.0.1', port });
  let got = '';
  c.setTimeout(1000, () => c.destroy());
  c.on('connect', () => c.write('PING\r\n'));
  c.on('data', (d) => {
    got += d;
    if (got.includes('\r\n')) c.end();
  });
  c.on('close', () => ok(got.startsWith('+PONG')));
  c.on('error', () => {});
});

// The process's first line on stdout, or null if it ends or stays quiet for `ms`.
const firstLine = (child, ms) => new Promise((ok) => {
  let text = '';
  const timer = setTimeout(() => ok(null), ms);
  child.stdout.on('data', (d) => {
    text += d;
    const end = text.indexOf('\n');
    if (end >= 0) {
      clearTimeout(timer);
      ok(text.slice(0, end));
    }
  });
  child.on('exit', () => {
    clearTimeout(timer);
    ok(null);
  });
});

export async function startServices({ bin, redisConf, origin }) {
  const dir = mkdtempSync(join(tmpdir(), 'tumbrelix-web-services-'));
  const children = [];
  const stop = () => {
    for (const c of children) if (c.exitCode === null && c.signalCode === null) c.kill('SIGKILL');
    children.length = 0;
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    let redisPort = 0;
    for (let attempt = 0; attempt < 5 && !redisPort; ++attempt) {
      const port = await freePort();
      const redis = spawn('redis-server', [redisConf, '--port', String(port), '--dir', dir, '--daemonize', 'no',
        '--logfile', ''], { stdio: 'ignore' });
      children.push(redis);
      for (let i = 0; i < 100 && redis.exitCode === null; ++i, await sleep(50)) {
        if (await redisAnswers(port)) {
          redisPort = port;
          break;
        }
      }
      if (!redisPort) redis.kill('SIGKILL');
    }
    if (!redisPort) throw new Error('Redis did not start');
    const server = spawn(bin, ['--port', '0', '--redis-port', String(redisPort), '--allow-origin', origin],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    children.push(server);
    const line = await firstLine(server, 20000);
    const port = line && line.startsWith('tumbrelix-services listening on') ? Number(line.slice(line.lastIndexOf(':') + 1)) : 0;
    if (!(port > 0)) throw new Error(`the services server did not start (it said: ${line})`);
    const url = `http://127.0.0.1:${port}`;
    // (node:http rather than fetch, which some node versions keep behind a flag)
    const top = (board) => new Promise((ok, fail) => {
      get(`${url}/v1/boards/${encodeURIComponent(board)}/top?limit=10`, (res) => {
        let body = '';
        res.on('data', (d) => (body += d));
        res.on('end', () => (res.statusCode === 200 ? ok(JSON.parse(body).entries)
          : fail(new Error(`the server's board answered ${res.statusCode}`))));
      }).on('error', fail);
    });
    return { url, top, stop };
  } catch (e) {
    stop();
    throw e;
  }
}

// A server that answers the page's origin as the real one does, but with answers the game must not
// take: `misfit` (JSON of the wrong form), `declared` (a length over the client's 1 MiB cap),
// `endless` (a body that grows past the cap, its length not declared) and `trickle` (a byte now and
// then, never done). Every request is counted.
//
//   const hostile = await startHostileServer(origin);
//   hostile.mode = 'trickle';  hostile.requests  // how many have come in
export async function startHostileServer(origin) {
  const cors = { 'Access-Control-Allow-Origin': origin, Vary: 'Origin' };
  const state = { mode: 'misfit', requests: 0 };
  const timers = new Set();
  const server = createHttpServer((req, res) => {
    if (req.method === 'OPTIONS') {
      res.writeHead(204, { ...cors, 'Access-Control-Allow-Methods': 'GET, POST, PATCH',
        'Access-Control-Allow-Headers': 'Authorization, Content-Type', 'Access-Control-Max-Age': '600' });
      return res.end();
    }
    ++state.requests;
    const json = { ...cors, 'Content-Type': 'application/json' };
    if (state.mode === 'misfit') {
      res.writeHead(200, json);
      return res.end('{"entries": 7, "playerId": [], "name": {}}');
    }
    if (state.mode === 'declared') {
      res.writeHead(200, { ...json, 'Content-Length': String(2 << 20) });
      return res.end(' '.repeat(2 << 20));
    }
    res.writeHead(200, json);
    res.write('{"entries": [');
    const endless = state.mode === 'endless';
    const chunk = endless ? ' '.repeat(64 << 10) : ' ';
    const timer = setInterval(() => res.write(chunk), endless ? 5 : 400);
    timers.add(timer);
    res.on('close', () => {
      clearInterval(timer);
      timers.delete(timer);
    });
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    get requests() { return state.requests; },
    set mode(m) { state.mode = m; },
    stop() {
      for (const t of timers) clearInterval(t);
      server.closeAllConnections();
      server.close();
    },
  };
}
