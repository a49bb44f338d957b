import { describe, expect, it } from 'vitest';
import type { HistoryEntry } from '../../src/bridge/native_types';
import { monogram_of, recent_site_tiles } from '../../src/newtab/recent_site_tiles';

const visit = (url: string, title = ''): HistoryEntry => ({ url, title, visited_at: 1, visit_id: 1, journey_id: 1, predecessor_id: null });

describe('recent site tiles', () => {
  it.each([
    ['one site written three ways gives one tile, the first without www.',
      ['https://www.Example.com/a', 'https://example.com/b', 'HTTPS://EXAMPLE.COM/c'], ['example.com']],
    ['two ports of one loopback host are two tiles, ports kept',
      ['http://127.0.0.1:8001/', 'http://127.0.0.1:8002/x', 'http://127.0.0.1:8001/y'], ['127.0.0.1:8001', '127.0.0.1:8002']],
    ['internal addresses and texts that do not parse make no tiles',
      ['quorvane//history', 'not a url', 'https://a.example/'], ['a.example']],
    ['at most four tiles, newest first',
      ['https://a.example/', 'https://b.example/', 'https://c.example/', 'https://d.example/', 'https://e.example/'],
      ['a.example', 'b.example', 'c.example', 'd.example']],
    ['a local address keeps its port', ['http://localhost:8080/'], ['localhost:8080']],
  ])('%s', (_case, urls, hosts) => {
    expect(recent_site_tiles(urls.map((url) => visit(url))).map((tile) => tile.host)).toEqual(hosts);
  });

  it('keeps the first visit of each host as the tile entry', () => {
    const [tile] = recent_site_tiles([visit('https://www.example.com/new', 'Newest'), visit('https://example.com/old', 'Older')]);
    expect(tile).toMatchObject({ host: 'example.com', monogram: 'E', entry: { title: 'Newest' } });
  });

  it.each([
    ['localhost:8080', 'L'],
    ['-7dash.example', '7'],
    ['---', '?'],
    ['[::1]:8080', '1'],
    ['example.com', 'E'],
  ])('the monogram of %s is %s', (host, monogram) => {
    expect(monogram_of(host)).toBe(monogram);
  });
});
