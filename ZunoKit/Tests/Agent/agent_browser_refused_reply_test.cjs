// A reply the bridge cannot read fails the lookup: the stand-in agent browser (Tools/AgentBrowserStandIn,
// driving no browser) answers each open with a refused reply, and AgentBrowserDemo must exit 1 with the
// bounded reader's words, never print the page's text.
//   node agent_browser_refused_reply_test.cjs <AgentBrowserDemo>
'use strict';
const assert = require('node:assert/strict');
const { execFile, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { freePort } = require('../../../Tools/Common/headless_chromium.cjs');
const { testTime } = require('../../../Tools/Common/test_time.cjs');

const [demoPath] = process.argv.slice(2);
const standinPath = path.join(__dirname, '..', '..', '..', 'Tools', 'AgentBrowserStandIn', 'standin.cjs');
const CAP = 2 * 1024 * 1024;
const PAGE = '{"ok":true,"snapshot":{"compactText":"PAGE: read"}}';
const NOT_ONE_VALUE = 'is not one well-formed JSON value';

const cases = [
    ['too deep', '{"deep":' + '['.repeat(200) + ']'.repeat(200) + ',' + PAGE.slice(1), 'nests deeper than 128 levels'],
    ['a NUL after it', PAGE + '\0', NOT_ONE_VALUE],
    ['text after it', PAGE + ' and more', NOT_ONE_VALUE],
    ['a second value', PAGE + ' ' + PAGE, NOT_ONE_VALUE],
    ['too large', '{"pad":"' + 'x'.repeat(CAP) + '",' + PAGE.slice(1), `is larger than ${CAP} bytes`],
];

function startStandin(port, home, reply) {
    const child = spawn(process.execPath, [standinPath, '--port', String(port), '--home', home, '--reply', reply],
        { stdio: ['ignore', 'pipe', 'inherit'] });
    return new Promise((resolve, reject) => {
        let said = '';
        const timer = setTimeout(() => {
            child.kill('SIGKILL');
            reject(new Error('the stand-in did not start'));
        }, testTime(30000));
        child.stdout.setEncoding('utf8');
        child.stdout.on('data', (chunk) => {
            said += chunk;
            if (said.includes('listening on ')) {
                clearTimeout(timer);
                resolve(child);
            }
        });
        child.once('exit', (code) => reject(new Error(`the stand-in exited with ${code}`)));
    });
}

function demo(...args) {
    return new Promise((resolve) => {
        execFile(demoPath, args, { timeout: testTime(60000) }, (error, stdout, stderr) =>
            resolve({ code: error ? error.code : 0, stdout, stderr }));
    });
}

async function main() {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'agent-browser-refused-'));
    const reply = path.join(home, 'reply.json');
    fs.writeFileSync(reply, PAGE);
    let standin = null;
    try {
        const port = await freePort();
        standin = await startStandin(port, home, reply);
        const lookup = () => demo('--port', String(port), '--home', home, 'lookup', 'http://127.0.0.1:9/');
        // The stand-in's canned reply is read when it is whole.
        const read = await lookup();
        assert.equal(read.code, 0, read.stderr);
        assert.equal(read.stdout, 'PAGE: read\n');
        for (const [name, body, words] of cases) {
            fs.writeFileSync(reply, body);
            const refused = await lookup();
            assert.equal(refused.code, 1, `${name}: ${refused.stdout}`);
            assert.equal(refused.stdout, '', name);
            assert.equal(refused.stderr,
                `lookup failed (502): The reply of ZunoAgentBrowser could not be read: the JSON ${words}.\n`, name);
        }
    } finally {
        if (standin)
            standin.kill('SIGTERM');
        fs.rmSync(home, { recursive: true, force: true });
    }
}

main().then(() => {
    console.log('refused agent browser replies: all checks passed');
    process.exit(0);
}, (error) => {
    console.error(error);
    process.exit(1);
});
