// Node's tedious, a TDS client no one here wrote, against pensora-cli serve: log in, a select, a
// failing statement, a transaction rolled back and one committed, a parameterised query.
// Usage: node tedious-check.js PORT (password in PENSORA_SA_PASSWORD). Exits 0 when every case
// holds, else prints what did not and exits 1.
'use strict';
const { Connection, Request, TYPES } = require('tedious');

const port = Number(process.argv[2]);
const failures = [];
const check = (what, ok, detail) => { if (!ok) failures.push(`${what}: ${detail}`); };

const connection = new Connection({
  server: '127.0.0.1',
  authentication: { type: 'default', options: { userName: 'sa', password: process.env.PENSORA_SA_PASSWORD } },
  options: { port, encrypt: false, trustServerCertificate: true, database: 'master', connectTimeout: 10000 },
});

// Runs a statement; resolves with its rows (arrays of values), rejects with the server's error.
function run(text, parameters = []) {
  return new Promise((resolve, reject) => {
    const rows = [];
    const request = new Request(text, (error) => (error ? reject(error) : resolve(rows)));
    for (const [name, type, value] of parameters) request.addParameter(name, type, value);
    request.on('row', (columns) => rows.push(columns.map((c) => c.value)));
    connection.execSql(request);
  });
}

function transaction(action) {
  return new Promise((resolve, reject) => {
    connection[action]((error) => (error ? reject(error) : resolve()));
  });
}

async function cases() {
  const one = await run("SELECT 1 AS one, N'रामू' AS name");
  check('select', one.length === 1 && Number(one[0][0]) === 1 && one[0][1] === 'रामू', JSON.stringify(one));

  try {
    await run('SELECT * FROM post.dbo.nothing_here');
    check('failing statement', false, 'no error');
  } catch (error) {
    check('failing statement', error.number === 208 && /Invalid object name 'post\.dbo\.nothing_here'/.test(error.message),
          `${error.number} ${error.message}`);
  }

  await run('CREATE TABLE post.dbo.tedious_t (k int NOT NULL, v nvarchar(20) NULL)');
  await transaction('beginTransaction');
  await run("INSERT INTO post.dbo.tedious_t (k, v) VALUES (1, N'rolled back')");
  await transaction('rollbackTransaction');
  await transaction('beginTransaction');
  await run("INSERT INTO post.dbo.tedious_t (k, v) VALUES (2, N'kept')");
  await transaction('commitTransaction');
  const kept = await run('SELECT k, v FROM post.dbo.tedious_t');
  check('transaction', kept.length === 1 && kept[0][0] === 2 && kept[0][1] === 'kept', JSON.stringify(kept));

  const parameterised = await run('SELECT k, v FROM post.dbo.tedious_t WHERE k = @k AND v = @v',
                                  [['k', TYPES.Int, 2], ['v', TYPES.NVarChar, 'kept']]);
  check('parameterised query', parameterised.length === 1, JSON.stringify(parameterised));
  await run('INSERT INTO post.dbo.tedious_t (k, v) VALUES (@k, @v)', [['k', TYPES.Int, 3], ['v', TYPES.NVarChar, "it's अ"]]);
  const inserted = await run('SELECT v FROM post.dbo.tedious_t WHERE k = 3');
  check('parameterised insert', inserted.length === 1 && inserted[0][0] === "it's अ", JSON.stringify(inserted));
}

connection.on('connect', async (error) => {
  if (error) {
    console.error(`login: ${error.message}`);
    process.exit(1);
  }
  try {
    await cases();
  } catch (failure) {
    failures.push(`unexpected: ${failure.message}`);
  }
  connection.close();
  for (const failure of failures) console.error(failure);
  process.exit(failures.length ? 1 : 0);
});
connection.connect();
